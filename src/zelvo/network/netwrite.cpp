/*
 * Turns a network into text: whole files (NET, DIMACS, MPS basis, or another type by way of a
 * temporary LP) and listings of a range of nodes or arcs. NET files and listings share the same
 * line writers and differ in the name functions passed in. A step runs while the status is still
 * 0, so the first failure ends the output. The file writers open a stream, write their lines and
 * hand the status to the close. Where names are generated for an unnamed network, they are removed
 * again after the writing.
 */
#include "zelvo/network/netwrite.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "zelvo/env/env.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/model/load.h"
#include "zelvo/network/netfind.h"
#include "zelvo/network/netprim.h"
#include "zelvo/network/network.h"
#include "zelvo/network/netwrite_link.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvicu.h"
#include "zelvo/runtime/zlvio.h"
#include "zelvo/runtime/zlvsys.h"

// Must point to a filled table before a stream is opened, a number goes through put_number or an
// LP is written, since these call through it unchecked. The DIMACS lines do not need it: they
// format their numbers with exact.
const NetwriteLink *netwrite_link = nullptr;

namespace {

// Bounds at or beyond this magnitude count as infinite, matching the limits kept in NetArc.
constexpr double kInf = 1e20;

// The format attribute lets the compiler check the arguments against the format string; positions
// 3 and 4 are fmt and the first variable argument.
int printf_to(ZLVENV *env, ZLVFILE *out, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
int printf_to(ZLVENV *env, ZLVFILE *out, const char *fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  const int s = zlvio_vprintf(env->allocator, out, fmt, ap);
  va_end(ap);
  return s;
}

// The output stream of a writer: the named file (compression by its
// suffix) or the caller's device (compression from the name). A file that
// cannot be opened is reported with its name and gives -1422.
int open_output(ZLVENV *env, const char *filename, ZLVIODEV *device, ZLVFILE **out) {
  // With a device the name serves to choose the compression and is not passed on as a path, so the
  // stream gets either a file name or a device, not both.
  char encoding[PARAM_STR_SIZE];
  netwrite_link->rwutil_file_encoding(env, encoding);
  const int compression = device != nullptr
                              ? zlvio_compression_from_name(filename, nullptr, nullptr)
                              : ZLVIO_COMPRESS_DETECT;
  const int s = zlvio_open_stream(env->allocator, nullptr, device != nullptr ? nullptr : filename,
                                  nullptr, nullptr, nullptr, device, "w", nullptr, 0, nullptr,
                                  encoding, compression, out);
  // The sign is flipped so that a caller can tell this failure, already reported here, from a
  // plain status. The code is negative even when no message format is found and nothing is
  // printed.
  if (s == 1422) {
    const char *fmt = error_format(env, 1422);
    if (fmt != nullptr) message_printf(env, env_error_channel(env), fmt, filename);
    return -1422;
  }
  return s;
}

// A number as the LP writer formats it; a negative value as "-" and the
// magnitude.
int put_number(ZLVENV *env, ZLVFILE *out, double v) {
  // The formatter is given the magnitude and the sign is put in front, so -2.5 goes in as 2.5 and
  // comes out behind "-". A formatting failure counts only while the data check parameter is
  // nonzero; with the parameter at 0 the text in buf is written regardless.
  char buf[64];
  int status = 0;
  int32_t check = 0;
  zlvparams_get_int(env, ZLV_PARAM_DATACHECK, &check);
  const bool neg = v < 0;
  netwrite_link->lpwrite_format_number(env->allocator, buf, check, &status, neg ? -v : v);
  if (status != 0 && check != 0) return status;
  return printf_to(env, out, "%s%s", neg ? "-" : "", buf);
}

// Round-trip text of a double ("%.17g" form): six significant digits
// would change the values a reader gets back.
const char *exact(double v, char *buf) {
  // The conversion may use 40 characters and the terminator follows, so buf needs at least 41
  // bytes. Seventeen digits identify a double exactly: 0.1 becomes 0.10000000000000001. The result
  // is buf itself and lasts until the buffer is used again.
  auto r = std::to_chars(buf, buf + 40, v, std::chars_format::general, 17);
  *r.ptr = 0;
  return buf;
}

// Entry lines of nodes or arcs first..last in NET syntax, named by the given
// function (the stored names, or defaults standing in for them).
using NameOf = const char *(*)(const ZLVNET *, int32_t);

// Nodes with a supply of exactly zero get no line, whereas costs are compared with a tolerance. An
// empty network passes last as -1, so the loop does not run and the result is 0.
int supply_lines(ZLVENV *env, ZLVNET *net, ZLVFILE *out, int32_t first, int32_t last,
                 NameOf node_name) {
  int s = 0;
  for (int32_t i = first; s == 0 && i <= last; ++i) {
    const double v = net->nodes[i].supply;
    if (v == 0) continue;
    s = printf_to(env, out, "%.255s : ", node_name(net, i));
    if (s == 0) s = put_number(env, out, v);
    if (s == 0) s = printf_to(env, out, "\n");
  }
  return s;
}

int arc_lines(ZLVENV *env, ZLVNET *net, ZLVFILE *out, int32_t first, int32_t last,
              NameOf arc_name, NameOf node_name) {
  int s = 0;
  for (int32_t j = first; s == 0 && j <= last; ++j) {
    const NetArc &a = net->arcs[j];
    // The node names share one default buffer: copy the tail's first.
    char tail[256];
    // The buffer holds 255 characters and the terminator, the same cut as the %.255s used for the
    // other names.
    std::snprintf(tail, sizeof tail, "%.255s", node_name(net, net_node_index(net, a.tail)));
    s = printf_to(env, out, "%.255s : ", arc_name(net, j));
    if (s == 0)
      s = printf_to(env, out, "%s -> %.255s\n", tail, node_name(net, net_node_index(net, a.head)));
  }
  return s;
}

int cost_lines(ZLVENV *env, ZLVNET *net, ZLVFILE *out, int32_t first, int32_t last,
               NameOf arc_name) {
  int s = 0;
  for (int32_t j = first; s == 0 && j <= last; ++j) {
    const NetArc &a = net->arcs[j];
    // Costs within 1e-10 of zero are left out.
    if (!(std::fabs(a.cost) > 1e-10)) continue;
    s = printf_to(env, out, "%.255s : ", arc_name(net, j));
    // Arcs store the cost in minimisation form, so a second multiplication by objsense restores
    // the caller's value: a cost of 3 under maximisation (objsense -1) is stored as -3 and written
    // as 3.
    if (s == 0) s = put_number(env, out, a.cost * net->objsense);
    if (s == 0) s = printf_to(env, out, "\n");
  }
  return s;
}

// Bound lines; *omitted counts the arcs at [0, inf) left out. The one-arc
// rule applies when the range holds one arc.
int bound_lines(ZLVENV *env, ZLVNET *net, ZLVFILE *out, int32_t first, int32_t last,
                NameOf arc_name, int64_t *omitted) {
  int s = 0;
  *omitted = 0;
  // An explicit request for one arc should show its bounds even if they are the default ones. A
  // network with a single arc gets the same treatment when written whole; an empty range (0 to -1)
  // does not count as one.
  const bool one = first == last;
  for (int32_t j = first; s == 0 && j <= last; ++j) {
    const NetArc &a = net->arcs[j];
    const double l = a.lower, u = a.upper;
    // The order of the cases matters, as the general case below would also accept free and fixed
    // arcs. For an arc a, bounds [0, 5] give 0 <= a <= 5, [-1e20, 5] give -inf <= a <= 5, and [2,
    // 1e20] give 2 <= a with no upper part.
    if (l <= -kInf && u >= kInf) {
      s = printf_to(env, out, " %.255s free\n", arc_name(net, j));
    } else if (std::fabs(l - u) <= 1e-10) {
      s = printf_to(env, out, " %.255s = ", arc_name(net, j));
      if (s == 0) s = put_number(env, out, l);
      if (s == 0) s = printf_to(env, out, "\n");
    } else if (one || u < kInf || std::fabs(l) > 1e-10) {
      s = printf_to(env, out, " ");
      if (s == 0) s = l <= -kInf ? printf_to(env, out, "-inf") : put_number(env, out, l);
      if (s == 0) s = printf_to(env, out, " <= %.255s", arc_name(net, j));
      if (s == 0 && u < kInf) {
        s = printf_to(env, out, " <= ");
        if (s == 0) s = put_number(env, out, u);
      }
      if (s == 0) s = printf_to(env, out, "\n");
    } else {
      // Reached for a lower bound within 1e-10 of zero and an infinite upper bound, in a range of
      // several arcs.
      ++*omitted;
    }
  }
  return s;
}

// These two fit the NameOf signature and read the name sets directly, so names must exist before
// they are used; write_net calls net_ensurenames for that.
const char *stored_arc_name(const ZLVNET *net, int32_t j) { return nameset_getname(net->arc_names, j); }
const char *stored_node_name(const ZLVNET *net, int32_t i) {
  return nameset_getname(net->node_names, i);
}

int write_net(ZLVENV *env, ZLVNET *net, ZLVFILE *out) {
  // Remembered before names are generated, so that the clearing at the end removes temporary names
  // and leaves the caller's own in place, also when a write fails.
  const bool had_names = net_hasnames(net) != 0;
  int s = net_ensurenames(env, net);
  if (s != 0) return s;
  s = printf_to(env, out, "%s", net->objsense == 1 ? "MINIMIZE NETWORK" : "MAXIMIZE NETWORK");
  if (s == 0 && net->name != nullptr) {
    // A name starting with a digit or a point gets a leading underscore, so 1abc is written as
    // _1abc. The test for an empty name is needed because strchr also finds the terminating zero
    // of its string.
    const bool guard = net->name[0] != 0 && std::strchr("0123456789.", net->name[0]) != nullptr;
    s = printf_to(env, out, " %s%.255s", guard ? "_" : "", net->name);
  }
  if (s == 0) s = printf_to(env, out, "\nSUPPLY\n");
  if (s == 0) s = supply_lines(env, net, out, 0, net->num_nodes - 1, stored_node_name);
  if (s == 0) s = printf_to(env, out, "ARCS\n");
  if (s == 0) s = arc_lines(env, net, out, 0, net->num_arcs - 1, stored_arc_name, stored_node_name);
  if (s == 0) s = printf_to(env, out, "OBJECTIVE\n");
  if (s == 0) s = cost_lines(env, net, out, 0, net->num_arcs - 1, stored_arc_name);
  if (s == 0) s = printf_to(env, out, "BOUNDS\n");
  int64_t omitted = 0;
  if (s == 0) s = bound_lines(env, net, out, 0, net->num_arcs - 1, stored_arc_name, &omitted);
  if (s == 0) s = printf_to(env, out, "ENDNETWORK\n");
  if (!had_names) net_clearnames(net);
  return s;
}

int write_dimacs(ZLVENV *env, ZLVNET *net, ZLVFILE *out) {
  // One buffer for each number on an arc line: exact returns the buffer it is given, and the three
  // texts must exist together when the line is printed.
  char b1[48], b2[48], b3[48];
  int s = printf_to(env, out, "c\n");
  if (s == 0) {
    s = net->name != nullptr ? printf_to(env, out, "c network problem %.255s\n", net->name)
                             : printf_to(env, out, "c network problem\n");
  }
  if (s == 0) s = printf_to(env, out, "c\n");
  if (s == 0)
    s = printf_to(env, out, "p %s %lld %lld\n", net->objsense == -1 ? "max" : "min",
                  static_cast<long long>(net->num_nodes), static_cast<long long>(net->num_arcs));
  // DIMACS counts nodes from 1, hence the +1 here and on the arc ends below. Nodes without a line
  // have supply 0.
  for (int32_t i = 0; s == 0 && i < net->num_nodes; ++i) {
    if (net->nodes[i].supply == 0) continue;
    s = printf_to(env, out, "n %lld %s\n", static_cast<long long>(i + 1), exact(net->nodes[i].supply, b1));
  }
  for (int32_t j = 0; s == 0 && j < net->num_arcs; ++j) {
    const NetArc &a = net->arcs[j];
    // Infinite bounds have no special form here and go out as numbers, 1e+20 or -1e+20.
    s = printf_to(env, out, "a %lld %lld %s %s %s\n",
                  static_cast<long long>(net_node_index(net, a.tail) + 1),
                  static_cast<long long>(net_node_index(net, a.head) + 1), exact(a.lower, b1),
                  exact(a.upper, b2), exact(a.cost * net->objsense, b3));
  }
  return s;
}

// The file type: the given one, else the name's extension before a
// compression suffix; 0 or 1424.
int file_type(const char *name, const char *type, char *out) {
  if (type != nullptr) {
    // Three characters and the terminator fit the caller's buffer. An explicit type is not
    // compared with known ones here; write_prob sends whatever is neither MIN nor NET to the LP
    // writers.
    if (std::strlen(type) > 3) return 1424;
    std::strcpy(out, type);
    return 0;
  }
  uint64_t len = 0, sfx = 0;
  zlvio_compression_from_name(name, &len, &sfx);
  // The compression suffix is cut off before the extension is sought. If its length for
  // model.net.gz is 3, n is 9, the scan stops with dot at 6 and the type is net. The scan also
  // stops at a slash, so a point in a directory name is not taken for an extension.
  const size_t n = std::strlen(name) - size_t(sfx);
  size_t dot = n;
  while (dot > 0 && name[dot - 1] != '.' && name[dot - 1] != '/') --dot;
  if (dot == 0 || name[dot - 1] != '.') return 1424;
  const size_t elen = n - dot;
  if (elen == 0 || elen > 3) return 1424;
  std::memcpy(out, name + dot, elen);
  out[elen] = 0;
  return 0;
}

}  // namespace

int netwrite_write(ZLVENV *env, ZLVNET *net, ZLVFILE *stream, char format) {
  if (env == nullptr || env->self != env) return 1002;
  if (!network_isvalid(net)) return 1009;
  if (stream == nullptr) return 1051;
  if (format == 'n') return write_net(env, net, stream);
  // The encoding comment is not part of these lines; write_prob puts it in front of them. A format
  // letter other than n or d writes nothing and gives 0.
  if (format == 'd') return write_dimacs(env, net, stream);
  return 0;
}

namespace {

int write_prob(ZLVENV *env, ZLVNET *net, const char *filename, const char *type,
               ZLVIODEV *device) {
  if (!network_isvalid(net)) return 1009;
  if (filename == nullptr) return 1004;
  char ftype[8];
  int s = file_type(filename, type, ftype);
  if (s != 0) return s;
  // Types are compared without regard to case, so an extension net or Net selects the NET writer.
  const bool dimacs = strcasecmp(ftype, "MIN") == 0;
  const bool netfmt = strcasecmp(ftype, "NET") == 0;
  if (!dimacs && !netfmt) {
    // Any other type: through a problem holding the network's LP.
    char *name = nullptr;
    // The LP takes the network's name or, failing that, the file name converted to UTF-8. That
    // converted text is released as soon as the problem has been created.
    if (net->name == nullptr) {
      s = zlvicu_latin1_to_utf8(env, filename, &name);
      if (s != 0) return s;
    }
    ZLVLP *lp = load_createprob(env, &s, net->name != nullptr ? net->name : name);
    zlvsys_free(env->allocator, &name);
    if (lp == nullptr) return s;
    s = netfind_nettolp(env, net, lp);
    if (s == 0)
      s = device != nullptr ? netwrite_link->rwutil_writeprobdev(env, lp, filename, device, ftype)
                            : netwrite_link->rwutil_writeprob(env, lp, filename, ftype);
    // The temporary LP is released whether the copy or the write succeeded or not, and s still
    // carries the first failure.
    load_freeprob(env, &lp);
    return s;
  }
  // This runs before the output is opened, so a refused network leaves an existing file untouched.
  if (dimacs) {
    // An upper bound below zero would read back as no bound.
    for (int32_t j = 0; j < net->num_arcs; ++j)
      if (net->arcs[j].upper < 0) return 1424;
  }
  ZLVFILE *out = nullptr;
  s = open_output(env, filename, device, &out);
  if (s != 0) return s;
  const char *enc = zlvio_stream_encoding_name(out);
  // Each format needs its own comment sign, c for DIMACS and a backslash for NET, so that readers
  // of the format skip the line.
  s = printf_to(env, out, dimacs ? "c ENCODING=%s\n" : "\\ENCODING=%s\n", enc != nullptr ? enc : "");
  if (s == 0) s = netwrite_write(env, net, out, dimacs ? 'd' : 'n');
  // The stream is closed after a failed write too; the status so far goes into the close, and what
  // the close returns is the result.
  return zlvio_close_stream(env->allocator, s, &out);
}

}  // namespace

int net_writeprob(ZLVENV *env, ZLVNET *net, const char *filename, const char *type) {
  return write_prob(env, net, filename, type, nullptr);
}

int net_writeprobdev(ZLVENV *env, ZLVNET *net, const char *filename, ZLVIODEV *device,
                     const char *type) {
  // Checked here because write_prob takes a null device to mean that a file should be opened by
  // name.
  if (device == nullptr) return 1004;
  return write_prob(env, net, filename, type, device);
}

// ---- range listings ----------------------------------------------------------

namespace {

// Clips a listing range to count entries; false when nothing is left.
bool clip(int32_t count, int32_t *first, int32_t *last) {
  // With 5 entries, -3..9 becomes 0..4, while 7..9 becomes 7..4 and counts as empty. With no
  // entries last becomes -1, so the range is empty as well.
  if (*first < 0) *first = 0;
  if (*last >= count) *last = count - 1;
  return *first <= *last;
}

int list_check(ZLVENV *env, ZLVNET *net, ZLVFILE *out) {
  if (env == nullptr || env->self != env) return 1002;
  if (!network_isvalid(net)) return 1009;
  if (out == nullptr) return 1051;
  return 0;
}

}  // namespace

int netwrite_supplylist(ZLVENV *env, ZLVNET *net, ZLVFILE *out, int32_t first, int32_t last) {
  int s = list_check(env, net, out);
  // The status is tested first, so an invalid network is not read for its node count. An empty
  // range returns the 0 from the check and writes nothing.
  if (s != 0 || !clip(net->num_nodes, &first, &last)) return s;
  return supply_lines(env, net, out, first, last, net_nodename_or_default);
}

int netwrite_arclist(ZLVENV *env, ZLVNET *net, ZLVFILE *out, int32_t first, int32_t last) {
  int s = list_check(env, net, out);
  if (s != 0 || !clip(net->num_arcs, &first, &last)) return s;
  return arc_lines(env, net, out, first, last, net_arcname_or_default, net_nodename_or_default);
}

int netwrite_costlist(ZLVENV *env, ZLVNET *net, ZLVFILE *out, int32_t first, int32_t last) {
  int s = list_check(env, net, out);
  if (s != 0 || !clip(net->num_arcs, &first, &last)) return s;
  return cost_lines(env, net, out, first, last, net_arcname_or_default);
}

int netwrite_boundlist(ZLVENV *env, ZLVNET *net, ZLVFILE *out, int32_t first, int32_t last,
                       int summary) {
  int s = list_check(env, net, out);
  if (s != 0 || !clip(net->num_arcs, &first, &last)) return s;
  int64_t omitted = 0;
  s = bound_lines(env, net, out, first, last, net_arcname_or_default, &omitted);
  // When the number left out equals the size of the range, no arc was listed and the wording drops
  // "other". For 2..5 that means 4 omitted arcs; with 3 the second text is used. A range of one
  // arc omits none and gets no summary.
  if (s == 0 && summary != 0 && omitted > 0) {
    s = printf_to(env, out, omitted == int64_t(last) - first + 1
                                ? "All capacities in the indicated range are >= 0.\n"
                                : "All other capacities in the indicated range are >= 0.\n");
  }
  return s;
}

// ---- basis files ----------------------------------------------------------------

namespace {

// The basis in the MPS basis format: nodes as rows, arcs as columns. Each
// non-root node whose artificial arc is nonbasic is paired with the next basic
// arc not yet taken (an XL line); arcs at their upper bound give UL lines.
int write_basis_lines(ZLVENV *env, ZLVNET *net, ZLVFILE *out) {
  const char *enc = zlvio_stream_encoding_name(out);
  int s = printf_to(env, out, "* ENCODING=%s\n", enc != nullptr ? enc : "");
  if (s == 0)
    s = printf_to(env, out, "NAME          %s  Iterations %lld  Rows %lld  Cols %lld\n",
                  net->name != nullptr ? net->name : "netbasis",
                  static_cast<long long>(net->iterations), static_cast<long long>(net->num_nodes),
                  static_cast<long long>(net->num_arcs));
  // Moves forward only, so a basic arc is used at most once. With root 0, node 2 on its artificial
  // arc and basic arcs 1 and 4, node 1 is paired with arc 1 and node 3 with arc 4.
  int32_t next_arc = 0;
  for (int32_t i = 0; s == 0 && i < net->num_nodes; ++i) {
    // A row without a line is basic by default in this format, which is what a basic artificial
    // arc means. Likewise arcs that are neither paired nor at their upper bound need no line.
    if (i == net->root || net->nodes[i].status == 1) continue;
    while (next_arc < net->num_arcs && net->arcs[next_arc].status != 1) ++next_arc;
    if (next_arc >= net->num_arcs) return 1262;  // the check guarantees a pairing
    s = printf_to(env, out, " XL %-8s  %-8s\n", nameset_getname(net->arc_names, next_arc),
                  nameset_getname(net->node_names, i));
    ++next_arc;
  }
  for (int32_t j = 0; s == 0 && j < net->num_arcs; ++j)
    if (net->arcs[j].status == 2)
      s = printf_to(env, out, " UL %-8s\n", nameset_getname(net->arc_names, j));
  if (s == 0) s = printf_to(env, out, "ENDATA\n");
  return s;
}

int write_basis(ZLVENV *env, ZLVNET *net, const char *filename, ZLVIODEV *device) {
  if (!network_isvalid(net)) return 1009;
  const bool had_names = net_hasnames(net) != 0;
  int s = net_ensurenames(env, net);
  if (s != 0) return s;
  // The state is tested after net_checkbase, so a change the check makes to it counts. A missing
  // basis takes precedence over a missing file name, and neither returns at once, because the
  // generated names still have to be cleared below.
  if (net->state == NET_STATE_BASIS) net_checkbase(net);
  if (net->state == NET_STATE_NONE) s = 1262;
  else if (filename == nullptr || filename[0] == '\0') s = 1421;
  ZLVFILE *out = nullptr;
  if (s == 0) s = open_output(env, filename, device, &out);
  // The stream is closed only if it was opened; a failed open skips straight to the clearing of
  // the names.
  if (s == 0) {
    s = write_basis_lines(env, net, out);
    s = zlvio_close_stream(env->allocator, s, &out);
  }
  if (!had_names) net_clearnames(net);
  return s;
}

}  // namespace

int netwrite_basis(ZLVENV *env, ZLVNET *net, const char *filename) {
  return write_basis(env, net, filename, nullptr);
}

int netwrite_basisdev(ZLVENV *env, ZLVNET *net, const char *filename, ZLVIODEV *device) {
  // A null device would otherwise make write_basis open a file of that name.
  if (device == nullptr) return 1004;
  return write_basis(env, net, filename, device);
}
