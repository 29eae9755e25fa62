// Multi-commodity network detection: node rows grown into commodities,
// capacity rows, the matching of node rows to physical nodes, the commodity
// filter, the ends of the edges, edges for arcs no capacity row covers and
// the connected networks.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>
#include <vector>

#include "zelvo/env/env.h"
#include "zelvo/env/limits.h"
#include "zelvo/env/zlvparams.h"
#include "zelvo/mip/mipsoln.h"
#include "zelvo/mipstruct/mipcsmcf.h"
#include "zelvo/model/load.h"
#include "zelvo/model/solution.h"
#include "zelvo/runtime/detmt.h"
#include "zelvo/runtime/sort.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Absolute tolerance for comparing coefficients and for treating a dual as zero.
constexpr double kEps = 1e-10;
// A side at or beyond this magnitude counts as absent, so a row with both sides there gets no side
// bit and drops out of both candidate lists.
constexpr double kInf = 1e20;

// Node flags.
constexpr uint8_t kLowerFinite = 1, kUpperFinite = 2, kOrientNeg = 4, kOrientPos = 8, kReversed = 0x10,
                  kRejected = 0x20;
// Capacity flags (besides the sides).
constexpr uint8_t kCapLower = 4, kCapUpper = 8, kCapRejected = 0x20, kCapMulti = 0x40;

// State that the detection steps pass from one to the next. Rows, columns, commodities, edges and
// nodes each have their own index range, and -1 in an assignment array means "none". Later steps
// read what earlier ones wrote, so the call order in detect matters.
struct McfDetectWork {
  ZLVENV *env;
  int32_t m, n;
  const LpData *d;
  // Entries of row i sit at positions rbeg[i] up to, but not including, rbeg[i + 1] of rcol and
  // rval, so rbeg has m + 1 elements.
  std::vector<int64_t> rbeg;
  std::vector<int32_t> rcol;
  std::vector<double> rval;
  std::vector<double> dual;
  std::vector<uint8_t> nflag, cflag;
  std::vector<double> lo, up;  // sides of each row
  std::vector<double> scale, nscore, cscore;
  std::vector<int32_t> ncand, ccand;
  // Set when the column already has an entry of positive, or of negative, oriented sign in a row
  // of its commodity. With both marks set the arc has its two ends and no further row can join
  // through it.
  std::vector<uint8_t> posmark, negmark;
  // ncomm counts the ids handed out, including dropped ones that were not last; ndropped counts
  // those gaps. The number of live commodities is therefore ncomm - ndropped until the filter
  // closes the gaps.
  int32_t ncomm = 0, ndropped = 0;
  // 0 means the orientation is still open, which holds while the commodity has rows with two
  // finite sides only. A one-sided row sets it to 1, and matching nodes can settle an open sign as
  // 1 or -1.
  std::vector<int32_t> csign;       // per commodity
  std::vector<int32_t> crows;       // per commodity: its row count when complete
  std::vector<int32_t> colcomm, rowcomm, coledge, rowedge, rownode;
  std::vector<int32_t> etail, ehead, ecap;
  std::vector<double> einc;
  // -2 means not computed yet, -1 means computed and no such end found, anything else is a node.
  std::vector<int32_t> tailcache, headcache;
  // Heads and links of singly linked edge lists, one outgoing and one incoming list per node,
  // ended by -1.
  std::vector<int32_t> firstout, firstin, nextout, nextin;
  std::vector<int32_t> stack;
  int32_t nedges = 0, nnodes = 0;
  double incsum = 0.0;
  std::vector<uint8_t> colmark;
  // 1 treats an edge as directed, so signs count when rows are compared; 2 treats it as
  // undirected, so only the number of arcs on it counts.
  int32_t mode = 0;
  double tolA = 0.2, tolB = 0.02;
  uint64_t work = 0;
};

// Without a type array the model has no integer columns, so each column counts as continuous.
char ctype_of(const McfDetectWork &w, int32_t j) { return w.d->ctype != nullptr ? w.d->ctype[j] : 'C'; }

// Resets the counter after charging, so that a later call adds only the work done since this one.
void charge(McfDetectWork &w) {
  detclock_charge(detmt_env_clock(w.env), w.work);
  w.work = 0;
}

// Row orientation as a sign: +1 for bit 8, -1 for bit 4, negated when
// reversed and when the commodity's sign is -1.
int32_t row_sign(const McfDetectWork &w, int32_t r) {
  // Must give the sign that add_row used for the marks, then corrected by the commodity's sign.
  // With kOrientNeg and kReversed set and a commodity sign of -1, s goes -1, 1, -1.
  int32_t s = (w.nflag[size_t(r)] & kOrientNeg) ? -1 : 1;
  if (w.nflag[size_t(r)] & kReversed) s = -s;
  const int32_t k = w.rowcomm[size_t(r)];
  if (k >= 0 && w.csign[size_t(k)] == -1) s = -s;
  return s;
}

bool is_node_row(const McfDetectWork &w, int32_t r) { return (w.nflag[size_t(r)] & (kOrientNeg | kOrientPos)) != 0; }

// ---- Node candidates --------------------------------------------------------------

void node_candidates(McfDetectWork &w) {
  // A node row may use at most a tenth of the columns: with n = 200, 20 entries pass and 21 do
  // not. With fewer than 10 columns no row qualifies.
  const double maxlen = 0.1 * w.n;
  for (int32_t i = 0; i < w.m; ++i) {
    const int64_t b = w.rbeg[size_t(i)], e = w.rbeg[size_t(i) + 1];
    const int64_t L = e - b;
    if (L <= 0 || double(L) > maxlen) continue;
    const double a0 = std::fabs(w.rval[size_t(b)]);
    bool pos = false, neg = false, whole = true;
    int32_t nb = 0, ni = 0, nc = 0;
    for (int64_t k = b; k < e; ++k) {
      const double a = w.rval[size_t(k)];
      // Flow conservation has coefficients of one magnitude, so 3x - 3y fits and 3x - 2y does not.
      // The scale stored below turns that magnitude into 1.
      if (std::fabs(std::fabs(a) - a0) > kEps) {
        whole = false;
        break;
      }
      (a > 0 ? pos : neg) = true;
      const char t = ctype_of(w, w.rcol[size_t(k)]);
      if (t == 'B') ++nb;
      if (t == 'I') ++ni;
      if (t == 'C') ++nc;
    }
    w.work += uint64_t(L);
    if (!whole || a0 <= kEps) continue;
    uint8_t f = 0;
    if (w.lo[size_t(i)] > -kInf) f |= kLowerFinite;
    if (w.up[size_t(i)] < kInf) f |= kUpperFinite;
    if (f == 0) continue;
    w.nflag[size_t(i)] = f;
    w.scale[size_t(i)] = 1.0 / a0;
    // Higher scores are tried first as seeds and win when a commodity grows. An equality row with
    // unit coefficients of both signs over 10 continuous columns gets 1000 + 1000 + 500 + 1000 + 5
    // = 3505.
    double s = 0.0;
    if (f == (kLowerFinite | kUpperFinite)) s += 1000;
    if (std::fabs(w.scale[size_t(i)] - 1.0) <= kEps) s += 1000;
    if (pos && neg) s += 500;
    if (nc == L)
      s += 1000;
    else if (ni == L)
      s += 500;
    else if (nb == L)
      s += 100;
    // Grows with the length but stays below 10, so it separates only rows that the larger bonuses
    // leave nearly equal.
    s += 10.0 * double(L) / double(L + 10);
    w.nscore[size_t(i)] = s;
    w.ncand.push_back(i);
  }
  // Duals are divided by the largest magnitude among the candidates, so this adds between 0 and 2.
  // With D = 4, an upper-sided row with dual -4 gains 2 and one with dual 4 gains 0.
  double D = 0.0;
  for (int32_t i : w.ncand) D = std::max(D, std::fabs(w.dual[size_t(i)]));
  if (D > kEps) {
    for (int32_t i : w.ncand) {
      const uint8_t f = w.nflag[size_t(i)] & 3;
      const double y = w.dual[size_t(i)];
      const double v = f == 3 ? std::fabs(y) : f == kUpperFinite ? -y : y;
      w.nscore[size_t(i)] += v / D + 1.0;
    }
  }
  // The sorted order is kept for all later passes over ncand, so seeds are tried and node numbers
  // are given out from the best row down.
  sort_idx_by_dbl_desc(int64_t(w.ncand.size()), w.nscore.data(), w.ncand.data(), detmt_env_clock(w.env));
}

// ---- Commodities ------------------------------------------------------------------

}  // namespace

// Fit test of row r for commodity k.
static void mipcsmcf_node_row_fit(McfDetectWork &w, int32_t r, int32_t k, uint8_t *kind, int32_t *flip) {
  *kind = 0;
  *flip = 0;
  // P holds the sides under which the row fits as it stands, N those under which it fits negated.
  // Each entry on an arc that already has a mark must bring the opposite sign and strikes out the
  // sides that would not. With a two-sided row, a = 1 and posmark set, P becomes 1 and N becomes
  // 2.
  uint8_t &f = w.nflag[size_t(r)];
  if (w.rowcomm[size_t(r)] >= 0 || (f & kRejected) || (f & 3) == 0 || is_node_row(w, r)) return;
  uint8_t P = f & 3, N = f & 3;
  const int64_t b = w.rbeg[size_t(r)], e = w.rbeg[size_t(r) + 1];
  int64_t looked = 0;
  for (int64_t q = b; q < e && (P | N) != 0; ++q) {
    ++looked;
    const int32_t c = w.rcol[size_t(q)];
    const double a = w.rval[size_t(q)];
    const int32_t cc = w.colcomm[size_t(c)];
    if (cc < 0) continue;
    if (cc != k) {
      // A column belongs to one commodity only, so a row touching another commodity is ruled out.
      // The flag is not cleared when that commodity is dropped later, which means the row is not
      // tried again.
      f |= kRejected;
      w.work += uint64_t(5 * looked);
      return;
    }
    if (w.posmark[size_t(c)]) {
      if (a > 0) {
        P &= uint8_t(~2);
        N &= uint8_t(~1);
      } else {
        P &= uint8_t(~1);
        N &= uint8_t(~2);
      }
    }
    if (w.negmark[size_t(c)]) {
      if (a > 0) {
        P &= uint8_t(~1);
        N &= uint8_t(~2);
      } else {
        P &= uint8_t(~2);
        N &= uint8_t(~1);
      }
    }
  }
  w.work += uint64_t(5 * looked);
  if (P != 0) {
    *kind = P;
  } else if (N != 0) {
    // Only the negated row fits. Once the commodity has a one-sided row its orientation is fixed,
    // so the row itself is marked reversed. Otherwise the caller is asked to flip the whole
    // commodity, after which the row fits unreversed.
    if (w.csign[size_t(k)] != 0) {
      *kind = uint8_t(N | kReversed);
    } else {
      *kind = N;
      *flip = 1;
    }
  } else {
    // Neither way fits, for instance because an arc in the row already has both marks. Marks of a
    // growing commodity are only added or swapped, so retrying the row would be wasted work.
    f |= kRejected;
  }
}

namespace {

// Puts row r into commodity k with the orientation that K allows, claims the columns not yet owned
// and stacks them so that growth continues from them. K must come from mipcsmcf_node_row_fit for
// the current marks, or for the flipped marks if a flip was asked for.
void add_row(McfDetectWork &w, int32_t r, uint8_t K, int32_t k, std::vector<int32_t> &rows, std::vector<int32_t> &arcs) {
  uint8_t &f = w.nflag[size_t(r)];
  // A one-sided row cannot simply be negated, so from here on the commodity may no longer be
  // flipped as a whole.
  if ((f & 3) != 3) w.csign[size_t(k)] = 1;
  uint8_t bits;
  int32_t s;
  const uint8_t base = K & 3;
  if (base == 1) {
    bits = kOrientNeg;
    s = -1;
  } else if (base == 2) {
    bits = kOrientPos;
    s = 1;
  } else {
    // Both sides are usable, so the orientation is a free choice: the sign of the dual decides,
    // then the sign of the right-hand side, and a row with neither gets the positive orientation.
    const double y = w.dual[size_t(r)];
    if (y > kEps) {
      bits = kOrientNeg;
      s = -1;
    } else if (y < -kEps) {
      bits = kOrientPos;
      s = 1;
    } else if (w.up[size_t(r)] < 0) {
      bits = kOrientPos;
      s = 1;
    } else if (w.lo[size_t(r)] > 0) {
      bits = kOrientNeg;
      s = -1;
    } else {
      bits = kOrientPos;
      s = 1;
    }
  }
  // The orientation bit still names the side in use while the sign for the marks turns round. Both
  // bits are therefore needed to recover the sign, as row_sign does.
  if (K & kReversed) {
    bits |= kReversed;
    s = -s;
  }
  f = uint8_t((f & ~(kOrientNeg | kOrientPos | kReversed)) | bits);
  w.rowcomm[size_t(r)] = k;
  rows.push_back(r);
  const int64_t b = w.rbeg[size_t(r)], e = w.rbeg[size_t(r) + 1];
  for (int64_t q = b; q < e; ++q) {
    const int32_t c = w.rcol[size_t(q)];
    // Columns are stacked only when claimed, so each enters the stack and the arc list once per
    // commodity. The arc list is needed to swap the marks on a flip.
    if (w.colcomm[size_t(c)] < 0) {
      w.colcomm[size_t(c)] = k;
      w.stack.push_back(c);
      arcs.push_back(c);
    }
    if (w.rval[size_t(q)] * s <= 0)
      w.negmark[size_t(c)] = 1;
    else
      w.posmark[size_t(c)] = 1;
  }
  w.work += uint64_t(6 * (e - b));
}

// Drops commodity k with its rows; the rows and the arcs of k removed are
// counted into the outputs.
void mipcsmcf_drop_commodity(McfDetectWork &w, int32_t k, const int32_t *rows, int32_t count, int32_t *rows_out,
                             int32_t *arcs_out) {
  // Each arc was claimed through a row of its commodity, so walking the rows reaches them all. The
  // side bits and kRejected stay in nflag.
  int32_t arcs = 0;
  for (int32_t t = 0; t < count; ++t) {
    const int32_t r = rows[t];
    w.nflag[size_t(r)] &= uint8_t(~(kOrientNeg | kOrientPos | kReversed));
    w.rowcomm[size_t(r)] = -1;
    const int64_t b = w.rbeg[size_t(r)], e = w.rbeg[size_t(r) + 1];
    for (int64_t q = b; q < e; ++q) {
      const int32_t c = w.rcol[size_t(q)];
      // The owner is cleared right after the test, so an arc found again in a second row is not
      // counted twice.
      if (w.colcomm[size_t(c)] == k) ++arcs;
      w.colcomm[size_t(c)] = -1;
      w.posmark[size_t(c)] = w.negmark[size_t(c)] = 0;
    }
    w.work += uint64_t(e - b);
  }
  if (rows_out != nullptr) *rows_out = count;
  if (arcs_out != nullptr) *arcs_out = arcs;
  // The last id is given back for reuse. Any other id stays as a gap with a row count of 0,
  // because renumbering is left to mipcsmcf_filter_commodities.
  if (k == w.ncomm - 1) {
    --w.ncomm;
    w.csign.pop_back();
    w.crows.pop_back();
  } else {
    ++w.ndropped;
    w.crows[size_t(k)] = 0;
  }
}

// Commodities grown from the seeds; *no_network is 1 when nothing usable
// was found.
void mipcsmcf_grow_commodities(McfDetectWork &w, int *no_network) {
  *no_network = 0;
  // Size of the largest commodity grown so far, against which the others are measured.
  int32_t largest = 0;
  std::vector<int32_t> rows, arcs;
  for (int32_t s : w.ncand) {
    // A seed needs a nonzero right-hand side, that is, some supply or demand. Rows with zero there
    // can still join while a commodity grows.
    if (w.d->rhs[s] == 0.0) continue;
    const int32_t k = w.ncomm;
    // The new id's slots must exist before the fit test, which may read csign[k], and are taken
    // back if the seed does not fit.
    w.csign.push_back(0);
    w.crows.push_back(0);
    uint8_t K = 0;
    int32_t flip = 0;
    mipcsmcf_node_row_fit(w, s, k, &K, &flip);
    if (K == 0) {
      w.csign.pop_back();
      w.crows.pop_back();
      continue;
    }
    ++w.ncomm;
    rows.clear();
    arcs.clear();
    w.stack.clear();
    add_row(w, s, K, k, rows, arcs);
    while (!w.stack.empty()) {
      const int32_t c = w.stack.back();
      w.stack.pop_back();
      // The arc has both ends. One added row is enough to complete a popped arc, as the row must
      // bring the sign still lacking, so each arc is popped once only.
      if (w.posmark[size_t(c)] && w.negmark[size_t(c)]) continue;
      const LpData *d = w.d;
      int32_t best = -1;
      uint8_t bestK = 0;
      int32_t bestflip = 0;
      double bestscore = 0.0;
      const int64_t cb = d->matbeg[c], ce = cb + d->matcnt[c];
      for (int64_t q = cb; q < ce; ++q) {
        const int32_t r = d->matind[q];
        if (r < 0 || r >= w.m) continue;
        uint8_t kk = 0;
        int32_t fl = 0;
        mipcsmcf_node_row_fit(w, r, k, &kk, &fl);
        if (kk == 0) continue;
        // A reversed row keeps three quarters of its score, so an unreversed row of similar
        // quality is preferred. On a tie the first one met in the column stays.
        double sc = w.nscore[size_t(r)];
        if (kk & kReversed) sc *= 0.75;
        if (sc > bestscore) {
          bestscore = sc;
          best = r;
          bestK = kk;
          bestflip = fl;
        }
      }
      w.work += uint64_t(ce - cb);
      if (best < 0) continue;
      // The row was tested as it would fit after a flip, so orientations and marks must be turned
      // before it is added. Flips are asked for only while csign is 0, when no row of the
      // commodity is reversed, so exchanging the two orientation bits is enough.
      if (bestflip) {
        for (int32_t r : rows) {
          uint8_t &f = w.nflag[size_t(r)];
          const bool was_neg = (f & kOrientNeg) != 0;
          f = uint8_t((f & ~(kOrientNeg | kOrientPos)) | (was_neg ? kOrientPos : kOrientNeg));
        }
        for (int32_t a : arcs) std::swap(w.posmark[size_t(a)], w.negmark[size_t(a)]);
        w.work += uint64_t(rows.size() + arcs.size());
      }
      add_row(w, best, bestK, k, rows, arcs);
    }
    const int32_t cnt = int32_t(rows.size());
    largest = std::max(largest, cnt);
    w.crows[size_t(k)] = cnt;
    // Keeps commodities of at least 4 rows and at least half the largest so far: with a largest of
    // 20, 10 rows stay and 9 go. The new commodity has the last id here, so dropping it leaves no
    // gap.
    if (cnt < 4 || 2 * cnt < largest) mipcsmcf_drop_commodity(w, k, rows.data(), cnt, nullptr, nullptr);
  }
  // Commodities far smaller than the largest go as well.
  for (int32_t k = 0; k < w.ncomm; ++k) {
    // Repeated because a larger commodity may have appeared after k was accepted. Drops in this
    // pass can leave gaps in the numbering.
    if (w.crows[size_t(k)] == 0 || 2 * w.crows[size_t(k)] >= largest) continue;
    rows.clear();
    for (int32_t r : w.ncand)
      if (w.rowcomm[size_t(r)] == k) rows.push_back(r);
    w.work += uint64_t(w.ncand.size());
    mipcsmcf_drop_commodity(w, k, rows.data(), int32_t(rows.size()), nullptr, nullptr);
  }
  int64_t noderows = 0, narcs = 0;
  for (int32_t r : w.ncand)
    if (is_node_row(w, r)) ++noderows;
  for (int32_t c = 0; c < w.n; ++c)
    if (w.colcomm[size_t(c)] >= 0) ++narcs;
  if (noderows == 0 || narcs > 2100000000) *no_network = 1;
}

// ---- Capacity rows ----------------------------------------------------------------

// Capacity candidates, scored and sorted, and the mode; false when there is
// none.
bool capacity_candidates(McfDetectWork &w) {
  std::vector<int32_t> cnt(size_t(std::max(w.ncomm, 1)), 0);
  std::vector<int32_t> touched;
  double sum_multi = 0, sum_plain = 0;
  std::vector<uint8_t> small;  // no commodity has more than 2 arcs in the row
  // Gaps must not count, or the share of commodities a row covers would come out too small in the
  // score.
  const int32_t live = w.ncomm - w.ndropped;
  for (int32_t i = 0; i < w.m; ++i) {
    const int64_t b = w.rbeg[size_t(i)], e = w.rbeg[size_t(i) + 1];
    // A row serves either as node row or as capacity row. Rows of dropped commodities have lost
    // their orientation and may become capacity rows.
    if (e <= b || is_node_row(w, i)) continue;
    uint8_t f = 0;
    if (w.lo[size_t(i)] > -kInf) f |= kLowerFinite;
    if (w.up[size_t(i)] < kInf) f |= kUpperFinite;
    int32_t arcs = 0, apos = 0, anpos = 0, distinct = 0, most = 0, ncont = 0, opos = 0, onpos = 0, others = 0;
    bool equal = true, sameabs = true;
    double first = 0.0, omax = 0.0;
    touched.clear();
    for (int64_t q = b; q < e; ++q) {
      const int32_t c = w.rcol[size_t(q)];
      const double a = w.rval[size_t(q)];
      const int32_t k = w.colcomm[size_t(c)];
      if (k >= 0) {
        if (arcs == 0) first = a;
        ++arcs;
        (a > 0 ? apos : anpos)++;
        if (cnt[size_t(k)]++ == 0) {
          ++distinct;
          touched.push_back(k);
        }
        most = std::max(most, cnt[size_t(k)]);
        if (std::fabs(a - first) > kEps) equal = false;
        if (std::fabs(std::fabs(a) - std::fabs(first)) > kEps) sameabs = false;
      } else if (ctype_of(w, c) == 'C') {
        ++ncont;
      } else {
        ++others;
        (a > 0 ? opos : onpos)++;
        omax = std::max(omax, std::fabs(a));
      }
    }
    // Only the counters touched by this row are cleared, so the cost follows the row length and
    // not the number of commodities.
    for (int32_t k : touched) cnt[size_t(k)] = 0;
    w.work += uint64_t(2 * (e - b));
    if (f == 0 || arcs == 0) continue;
    // Some commodity has two or more arcs in the row, as happens when one capacity covers both
    // directions of a link.
    if (most >= 2) f |= kCapMulti;
    w.cflag[size_t(i)] = f;
    const bool few = most <= 2;
    // Trace for x1 + x2 - 10y <= 0 with y binary and x1, x2 in the two live commodities: 1001,
    // 1000 for the variable upper bound form, 1000 for no other continuous column, 2000 * 2 / 5 =
    // 800, 850 for equal unit coefficients, 100 for the 10, then 20, 5, 10 and 10, which makes
    // 4796.
    double s = few ? 1001 : 1;
    if ((f & kUpperFinite) && anpos == 0 && opos == 0 && onpos > 0) s += 1000;
    if ((f & kLowerFinite) && apos == 0 && opos > 0 && onpos == 0) s += 1000;
    if (ncont == 0) s += 1000;
    s += 2000.0 * distinct / double(live + 3);
    if (equal && std::fabs(std::fabs(first) - 1.0) <= kEps) s += 500;
    if (equal) s += 250;
    if (sameabs && std::fabs(std::fabs(first) - 1.0) <= kEps) s += 100;
    if (omax > 0 && std::fabs(omax - 1.0) > kEps) s += 100;
    s += 20.0 * std::max(apos, anpos) / double(std::max(arcs, 1));
    s += 10.0 * std::max(opos, onpos) / double(others + 1);
    if ((f & kUpperFinite) && w.up[size_t(i)] >= 0) s += 10;
    if (w.lo[size_t(i)] <= -kInf || w.up[size_t(i)] >= kInf) s += 10;
    w.cscore[size_t(i)] = s;
    w.ccand.push_back(i);
    if (small.size() < size_t(w.m)) small.resize(size_t(w.m), 0);
    small[size_t(i)] = few ? 1 : 0;
    ((f & kCapMulti) ? sum_multi : sum_plain) += s;
  }
  if (w.ccand.empty()) return false;
  // The total scores of the two kinds of row decide the mode, and a tie gives mode 2. In mode 1
  // rows with exactly two arcs of some commodity lose the bonus they got for having few, so
  // directed rows come first.
  if (sum_plain > sum_multi) {
    w.mode = 1;
    for (int32_t i : w.ccand)
      if ((w.cflag[size_t(i)] & kCapMulti) && small[size_t(i)]) w.cscore[size_t(i)] -= 1000;
  } else {
    w.mode = 2;
  }
  double D = 0.0;
  for (int32_t i : w.ccand) D = std::max(D, std::fabs(w.dual[size_t(i)]));
  if (D > kEps) {
    for (int32_t i : w.ccand) {
      const uint8_t f = w.cflag[size_t(i)];
      const double y = w.dual[size_t(i)];
      const double v = f == 3 ? std::fabs(y) : f == 2 ? -y : y;
      w.cscore[size_t(i)] += v / D;
    }
  }
  sort_idx_by_dbl_desc(int64_t(w.ccand.size()), w.cscore.data(), w.ccand.data(), detmt_env_clock(w.env));
  return true;
}

// Accepted capacity candidates become edges, in their sorted order.
bool capacity_rows(McfDetectWork &w) {
  for (int32_t i : w.ccand) {
    if (w.rowcomm[size_t(i)] >= 0) continue;
    const int64_t b = w.rbeg[size_t(i)], e = w.rbeg[size_t(i) + 1];
    // Arcs of the row that already lie on an edge (o) and arcs still without one (wn).
    int32_t o = 0, wn = 0;
    for (int64_t q = b; q < e; ++q) {
      const int32_t c = w.rcol[size_t(q)];
      if (w.colcomm[size_t(c)] < 0) continue;
      (w.coledge[size_t(c)] >= 0 ? o : wn)++;
    }
    w.work += uint64_t(e - b);
    // A row must bring new arcs, and more of them than it shares, except that one shared arc is
    // tolerated beside one new one. With wn = 3, o = 2 passes and o = 3 does not.
    if (!(wn > 0 && o < std::max(wn, 2))) {
      w.cflag[size_t(i)] |= kCapRejected;
      continue;
    }
    const int32_t ed = w.nedges++;
    // These arrays are indexed by edge and must grow together. The ends are filled in by
    // edge_ends, once nodes exist.
    w.ecap.push_back(i);
    w.etail.push_back(-1);
    w.ehead.push_back(-1);
    w.einc.push_back(0.0);
    w.rowedge[size_t(i)] = ed;
    // With both sides finite the upper one is taken. The choice later fixes the sign of the
    // capacity coefficient in the network record.
    w.cflag[size_t(i)] |= (w.cflag[size_t(i)] & kUpperFinite) ? kCapUpper : kCapLower;
    for (int64_t q = b; q < e; ++q) {
      const int32_t c = w.rcol[size_t(q)];
      // An arc stays with the first row that claimed it, so better scored rows win shared arcs.
      if (w.colcomm[size_t(c)] >= 0 && w.coledge[size_t(c)] < 0) w.coledge[size_t(c)] = ed;
    }
  }
  return w.nedges > 0;
}

// ---- Assembly: node identification -------------------------------------------------

void mipcsmcf_match_nodes(McfDetectWork &w) {
  // Each node row without a node opens a new one, then the best matching row of each other
  // commodity joins it. Rows match when their arcs lie on the same edges. Candidates are found
  // through the capacity rows of those edges, which avoids comparing every pair of rows.
  const int32_t live = w.ncomm - w.ndropped;
  std::vector<double> sig(size_t(w.nedges), 0.0), cnt(size_t(w.nedges), 0.0);
  std::vector<uint8_t> cntmark(size_t(w.nedges), 0);  // edge touched by the scored row
  std::vector<int32_t> sigtouched, cnttouched, pushed, visited;
  std::vector<int32_t> seen(size_t(w.m), -1);
  std::vector<int32_t> bestrow(size_t(std::max(w.ncomm, 1)), -1);
  std::vector<double> bestscore(size_t(std::max(w.ncomm, 1)), 0.0);
  std::vector<uint8_t> bestflip(size_t(std::max(w.ncomm, 1)), 0);
  std::vector<int32_t> besttouched;
  for (int32_t r : w.ncand) {
    if (!is_node_row(w, r) || w.rownode[size_t(r)] >= 0) continue;
    const int32_t N = w.nnodes++;
    w.rownode[size_t(r)] = N;
    // With a single live commodity there is nothing to match, so each row is a node of its own.
    if (live <= 1) continue;
    const int32_t kr = w.rowcomm[size_t(r)];
    const int32_t sr = row_sign(w, r);
    const int64_t b = w.rbeg[size_t(r)], e = w.rbeg[size_t(r) + 1];
    sigtouched.clear();
    pushed.clear();
    for (int64_t q = b; q < e; ++q) {
      const int32_t c = w.rcol[size_t(q)];
      const int32_t f = w.coledge[size_t(c)];
      if (f < 0) continue;
      if (sig[size_t(f)] == 0.0) sigtouched.push_back(f);
      // Signature of row r per edge: arcs out minus arcs in for mode 1, the plain number of arcs
      // for mode 2.
      sig[size_t(f)] += (w.mode == 2 || w.rval[size_t(q)] * sr > 0) ? 1.0 : -1.0;
      const int32_t R = w.ecap[size_t(f)];
      if (R < 0) continue;
      for (int64_t t = w.rbeg[size_t(R)]; t < w.rbeg[size_t(R) + 1]; ++t) {
        const int32_t c2 = w.rcol[size_t(t)];
        const int32_t k2 = w.colcomm[size_t(c2)];
        // colmark keeps a column from being listed twice, and is cleared again while the list is
        // walked below.
        if (k2 < 0 || k2 == kr || w.colmark[size_t(c2)]) continue;
        w.colmark[size_t(c2)] = 1;
        pushed.push_back(c2);
      }
      w.work += uint64_t(w.rbeg[size_t(R) + 1] - w.rbeg[size_t(R)]);
    }
    besttouched.clear();
    const int32_t lenr = int32_t(e - b);
    for (int32_t c2 : pushed) {
      w.colmark[size_t(c2)] = 0;
      const LpData *d = w.d;
      const int64_t cb = d->matbeg[c2], ce = cb + d->matcnt[c2];
      for (int64_t q = cb; q < ce; ++q) {
        const int32_t r2 = d->matind[q];
        // The node number serves as a stamp, so each row is scored at most once per node and the
        // array needs no clearing.
        if (r2 < 0 || r2 >= w.m || seen[size_t(r2)] == N) continue;
        seen[size_t(r2)] = N;
        if (!is_node_row(w, r2) || w.rownode[size_t(r2)] >= 0) continue;
        const int32_t k2 = w.rowcomm[size_t(r2)];
        if (k2 < 0) continue;
        // Relative orientation of the candidate's commodity. If it is open, the first shared edge
        // sets it in mode 1. Any shared edge that disagrees with the sign in force makes the row
        // unfit for this node.
        int32_t dir = w.csign[size_t(k2)];
        bool consistent = true;
        cnttouched.clear();
        const int64_t b2 = w.rbeg[size_t(r2)], e2 = w.rbeg[size_t(r2) + 1];
        for (int64_t t = b2; t < e2 && consistent; ++t) {
          const int32_t f = w.coledge[size_t(w.rcol[size_t(t)])];
          if (f < 0 || sig[size_t(f)] == 0.0) continue;
          double o = w.rval[size_t(t)] > 0 ? 1.0 : -1.0;
          if (w.nflag[size_t(r2)] & kOrientNeg) o = -o;
          if (w.nflag[size_t(r2)] & kReversed) o = -o;
          if (!cntmark[size_t(f)]) {
            cntmark[size_t(f)] = 1;
            cnttouched.push_back(f);
          }
          if (w.mode == 1) {
            const int32_t ed = sig[size_t(f)] * o >= 1 ? 1 : -1;
            if (dir == 0)
              dir = ed;
            else if (dir != ed)
              consistent = false;
            cnt[size_t(f)] += o;
          } else {
            cnt[size_t(f)] += 1.0;
          }
        }
        w.work += uint64_t(2 * (e2 - b2));
        double sim = 0.0;
        int32_t t = 0;
        for (int32_t f : cnttouched) {
          // Each shared edge adds at most 1: equal counts give 1, counts of 1 and 2 give 0.5. The
          // counters are cleared here also for inconsistent rows, as the next candidate needs them
          // at zero.
          const double s1 = std::fabs(sig[size_t(f)]), s2 = std::fabs(cnt[size_t(f)]);
          if (std::max(s1, s2) > 0) sim += std::min(s1, s2) / std::max(s1, s2);
          ++t;
          cnt[size_t(f)] = 0.0;
          cntmark[size_t(f)] = 0;
        }
        if (!consistent || sim <= 0) continue;
        // Entries not matched by the other row cost a little. Two rows of 4 entries sharing 3
        // edges fully, with 19 edges in all, score 3 - 2 / 20 = 2.9. Sharing two or more edges
        // adds 1000, so such rows beat those with a single common edge.
        double score = sim - (double(e2 - b2) + lenr - 2 * sim) / double(w.nedges + 1);
        if (t >= 2) score += 1000;
        // Keeps the score above the initial 0, so a consistent row with some similarity can still
        // be chosen.
        score = std::max(score, 1e-6);
        if (score > bestscore[size_t(k2)]) {
          if (bestrow[size_t(k2)] < 0) besttouched.push_back(k2);
          bestscore[size_t(k2)] = score;
          bestrow[size_t(k2)] = r2;
          bestflip[size_t(k2)] = dir == -1 ? 1 : 0;
        }
      }
      w.work += uint64_t(ce - cb);
    }
    for (int32_t k2 : besttouched) {
      // At most one row per commodity joins a node. Fixing the commodity's sign here binds all
      // later matches, which is why the order of ncand influences the result.
      w.rownode[size_t(bestrow[size_t(k2)])] = N;
      w.csign[size_t(k2)] = bestflip[size_t(k2)] ? -1 : 1;
      bestrow[size_t(k2)] = -1;
      bestscore[size_t(k2)] = 0.0;
      bestflip[size_t(k2)] = 0;
    }
    for (int32_t f : sigtouched) sig[size_t(f)] = 0.0;
  }
  // Commodities whose sign was never settled take their rows as oriented, so no 0 remains for the
  // later steps.
  for (int32_t k = 0; k < w.ncomm; ++k)
    if (w.csign[size_t(k)] == 0) w.csign[size_t(k)] = 1;
}

// ---- Commodity filter ---------------------------------------------------------------

bool mipcsmcf_filter_commodities(McfDetectWork &w) {
  const int32_t K = w.ncomm;
  // Node rows per commodity and edges on which it has an arc; both decide whether it stays.
  std::vector<int32_t> nrows(size_t(K), 0), nedges(size_t(K), 0);
  for (int32_t r : w.ncand)
    if (w.rowcomm[size_t(r)] >= 0 && is_node_row(w, r)) ++nrows[size_t(w.rowcomm[size_t(r)])];
  std::vector<int32_t> last(size_t(K), -1);
  for (int32_t e = 0; e < w.nedges; ++e) {
    const int32_t R = w.ecap[size_t(e)];
    if (R < 0) continue;
    for (int64_t q = w.rbeg[size_t(R)]; q < w.rbeg[size_t(R) + 1]; ++q) {
      const int32_t c = w.rcol[size_t(q)];
      const int32_t k = w.colcomm[size_t(c)];
      // The stamp counts an edge once per commodity even if several of its arcs lie on it.
      if (k < 0 || w.coledge[size_t(c)] != e || last[size_t(k)] == e) continue;
      last[size_t(k)] = e;
      ++nedges[size_t(k)];
    }
  }
  int32_t largest = 0;
  for (int32_t k = 0; k < K; ++k) largest = std::max(largest, nrows[size_t(k)]);
  // Half the largest rounded down, but at least 4: a largest of 15 asks for 7 rows, a largest of 6
  // for 4.
  const int32_t T = std::max(4, largest / 2);
  std::vector<int32_t> newk(size_t(K), -1);
  int32_t kept = 0;
  for (int32_t k = 0; k < K; ++k)
    if (nrows[size_t(k)] >= T && nedges[size_t(k)] >= 1) newk[size_t(k)] = kept++;
  w.work += uint64_t(w.ncand.size() + K);
  if (kept == 0) return false;
  // Columns and rows are renumbered first, because the edges and nodes to keep are found from the
  // assignments that remain.
  if (kept < K || w.ndropped > 0) {
    std::vector<int32_t> sign(static_cast<size_t>(kept), 0);
    for (int32_t k = 0; k < K; ++k)
      if (newk[size_t(k)] >= 0) sign[size_t(newk[size_t(k)])] = w.csign[size_t(k)];
    for (int32_t c = 0; c < w.n; ++c) {
      const int32_t k = w.colcomm[size_t(c)];
      if (k < 0) continue;
      if (newk[size_t(k)] < 0) {
        w.colcomm[size_t(c)] = -1;
        w.coledge[size_t(c)] = -1;
        w.posmark[size_t(c)] = w.negmark[size_t(c)] = 0;
      } else {
        w.colcomm[size_t(c)] = newk[size_t(k)];
      }
    }
    for (int32_t r = 0; r < w.m; ++r) {
      const int32_t k = w.rowcomm[size_t(r)];
      if (k < 0) continue;
      if (newk[size_t(k)] < 0) {
        w.rowcomm[size_t(r)] = -1;
        w.rownode[size_t(r)] = -1;
        w.nflag[size_t(r)] &= uint8_t(~(kOrientNeg | kOrientPos | kReversed));
      } else {
        w.rowcomm[size_t(r)] = newk[size_t(k)];
      }
    }
    w.csign = sign;
    w.ncomm = kept;
    // Edges without an arc of a kept commodity go; the rest are renumbered.
    std::vector<uint8_t> used(size_t(w.nedges), 0);
    for (int32_t c = 0; c < w.n; ++c)
      if (w.colcomm[size_t(c)] >= 0 && w.coledge[size_t(c)] >= 0) used[size_t(w.coledge[size_t(c)])] = 1;
    std::vector<int32_t> newe(size_t(w.nedges), -1);
    int32_t ne = 0;
    // Compacted in place: ne never exceeds e, so no entry is overwritten before it has been read.
    // The rows of removed edges lose their edge number.
    for (int32_t e = 0; e < w.nedges; ++e) {
      if (!used[size_t(e)]) {
        if (w.ecap[size_t(e)] >= 0) w.rowedge[size_t(w.ecap[size_t(e)])] = -1;
        continue;
      }
      newe[size_t(e)] = ne;
      w.ecap[size_t(ne)] = w.ecap[size_t(e)];
      if (w.ecap[size_t(ne)] >= 0) w.rowedge[size_t(w.ecap[size_t(ne)])] = ne;
      ++ne;
    }
    for (int32_t c = 0; c < w.n; ++c)
      if (w.coledge[size_t(c)] >= 0) w.coledge[size_t(c)] = newe[size_t(w.coledge[size_t(c)])];
    w.nedges = ne;
    w.ecap.resize(size_t(ne));
    w.etail.assign(size_t(ne), -1);
    w.ehead.assign(size_t(ne), -1);
    w.einc.assign(size_t(ne), 0.0);
    // Nodes no kept row occupies go; the rest are renumbered.
    std::vector<int32_t> newn(size_t(w.nnodes), -1);
    for (int32_t r = 0; r < w.m; ++r)
      if (w.rownode[size_t(r)] >= 0) newn[size_t(w.rownode[size_t(r)])] = 0;
    int32_t nn = 0;
    for (int32_t v = 0; v < w.nnodes; ++v)
      if (newn[size_t(v)] == 0) newn[size_t(v)] = nn++;
    for (int32_t r = 0; r < w.m; ++r)
      if (w.rownode[size_t(r)] >= 0) w.rownode[size_t(r)] = newn[size_t(w.rownode[size_t(r)])];
    w.nnodes = nn;
    w.work += uint64_t(2 * w.n + 2 * w.m);
  }
  w.ndropped = 0;
  return true;
}

// ---- Edge ends ----------------------------------------------------------------------

}  // namespace

// Finds the tail and head nodes of arc c from the signs of its node rows: positive oriented
// entries give the tail, the others the head. The result is cached, so it may only be called after
// edge_ends has set up the caches and once node numbers and commodity signs are final.
static void mipcsmcf_arc_ends(McfDetectWork &w, int32_t c, int32_t *t, int32_t *h) {
  if (w.tailcache[size_t(c)] >= -1) {
    *t = w.tailcache[size_t(c)];
    *h = w.headcache[size_t(c)];
    return;
  }
  int32_t tail = -1, head = -1;
  const LpData *d = w.d;
  const int64_t cb = d->matbeg[c], ce = cb + d->matcnt[c];
  // Stops as soon as both ends are known; rows without a node say nothing about the ends and are
  // skipped.
  for (int64_t q = cb; q < ce && (tail < 0 || head < 0); ++q) {
    const int32_t r = d->matind[q];
    if (r < 0 || r >= w.m || w.rownode[size_t(r)] < 0) continue;
    const int32_t o = row_sign(w, r);
    if (o * d->matval[q] > 0) {
      if (tail < 0) tail = w.rownode[size_t(r)];
    } else if (head < 0) {
      head = w.rownode[size_t(r)];
    }
  }
  w.work += uint64_t(ce - cb);
  w.tailcache[size_t(c)] = tail;
  w.headcache[size_t(c)] = head;
  *t = tail;
  *h = head;
}

namespace {

// Puts edge e at the front of the lists of its tail and head. Both ends must be set and the link
// arrays must already cover e. An unknown end is not linked, so such an edge is reachable from its
// other end only.
void link_edge(McfDetectWork &w, int32_t e) {
  const int32_t t = w.etail[size_t(e)], h = w.ehead[size_t(e)];
  if (t >= 0) {
    w.nextout[size_t(e)] = w.firstout[size_t(t)];
    w.firstout[size_t(t)] = e;
  }
  if (h >= 0) {
    w.nextin[size_t(e)] = w.firstin[size_t(h)];
    w.firstin[size_t(h)] = e;
  }
}

// Sets the ends of edges with a capacity row by a vote of the arcs in that row. Afterwards the
// node lists are linked and each edge carries a measure of how far its arcs disagree. Returns
// false when the disagreement is too large for the rest of the detection to go on.
bool edge_ends(McfDetectWork &w) {
  w.tailcache.assign(size_t(w.n), -2);
  w.headcache.assign(size_t(w.n), -2);
  w.firstout.assign(size_t(w.nnodes), -1);
  w.firstin.assign(size_t(w.nnodes), -1);
  w.nextout.assign(size_t(w.nedges), -1);
  w.nextin.assign(size_t(w.nedges), -1);
  w.incsum = 0.0;
  const int32_t E = w.nedges, Q = w.ncomm;
  std::vector<int32_t> cnt(size_t(std::max(Q, 1)), 0), ktouched;
  std::vector<double> out(size_t(w.nnodes), 0.0), in(size_t(w.nnodes), 0.0);
  std::vector<uint8_t> ntouch(size_t(w.nnodes), 0);
  std::vector<int32_t> nodes;
  for (int32_t e = 0; e < E; ++e) {
    const int32_t R = w.ecap[size_t(e)];
    if (R < 0) continue;
    const int64_t b = w.rbeg[size_t(R)], en = w.rbeg[size_t(R) + 1];
    int32_t dd = 0;
    ktouched.clear();
    for (int64_t q = b; q < en; ++q) {
      const int32_t c = w.rcol[size_t(q)];
      const int32_t k = w.colcomm[size_t(c)];
      if (k < 0 || w.coledge[size_t(c)] < 0) continue;
      if (cnt[size_t(k)]++ == 0) {
        ++dd;
        ktouched.push_back(k);
      }
    }
    // No arc is left to vote, so row and edge are separated. The edge keeps its number, with both
    // ends unknown.
    if (dd == 0) {
      w.rowedge[size_t(R)] = -1;
      w.ecap[size_t(e)] = -1;
      continue;
    }
    double tout = 0, tin = 0, tall = 0;
    nodes.clear();
    for (int64_t q = b; q < en; ++q) {
      const int32_t c = w.rcol[size_t(q)];
      const int32_t k = w.colcomm[size_t(c)];
      if (k < 0 || w.coledge[size_t(c)] < 0) continue;
      // The arcs of one commodity share one vote, so a commodity with several arcs in the row does
      // not outweigh the others.
      const double wt = 1.0 / cnt[size_t(k)];
      int32_t t, h;
      mipcsmcf_arc_ends(w, c, &t, &h);
      if (t >= 0) {
        if (!ntouch[size_t(t)]) ntouch[size_t(t)] = 1, nodes.push_back(t);
        out[size_t(t)] += wt;
        tout += wt;
      }
      if (h >= 0) {
        if (!ntouch[size_t(h)]) ntouch[size_t(h)] = 1, nodes.push_back(h);
        in[size_t(h)] += wt;
        tin += wt;
      }
      if (t >= 0 || h >= 0) tall += wt;
    }
    for (int32_t k : ktouched) cnt[size_t(k)] = 0;
    int32_t tail = -1, head = -1;
    double ts = 0, hs = 0, u, v;
    // The tail is the node with the most leaving weight among those not mainly entered, the head
    // the one with the most entering weight among the rest. With 4 commodities of one arc each,
    // three leaving the same node and one another, u = (4 - 3) / 4 = 0.25.
    if (w.mode == 1) {
      for (int32_t x : nodes) {
        if (out[size_t(x)] < in[size_t(x)]) {
          if (in[size_t(x)] > hs) hs = in[size_t(x)], head = x;
        } else if (out[size_t(x)] > ts) {
          ts = out[size_t(x)], tail = x;
        }
      }
      u = (tout - ts) / dd;
      v = (tin - hs) / dd;
    } else {
      // Without directions the two nodes with the largest total weight become the ends. When a new
      // largest is found, the old one moves down to second place.
      for (int32_t x : nodes) {
        const double s = out[size_t(x)] + in[size_t(x)];
        if (s > ts) {
          hs = ts, head = tail;
          ts = s, tail = x;
        } else if (s > hs) {
          hs = s, head = x;
        }
      }
      u = (tall - ts) / dd;
      v = (tall - hs) / dd;
    }
    for (int32_t x : nodes) out[size_t(x)] = in[size_t(x)] = 0, ntouch[size_t(x)] = 0;
    // An end on which more than half of the votes disagree is treated as unknown rather than
    // guessed.
    if (u > 0.5) tail = -1;
    if (v > 0.5) head = -1;
    w.etail[size_t(e)] = tail;
    w.ehead[size_t(e)] = head;
    link_edge(w, e);
    w.einc[size_t(e)] = (u + v) / 2;
    w.incsum += w.einc[size_t(e)];
    w.work += uint64_t(3 * (en - b));
    if (w.incsum > 0.2 * E) return false;
  }
  // Without edges the average is set beyond every tolerance used here, so the result is false.
  const double avg = (E > 0 && Q > 0) ? w.incsum / E : 1e75;
  return avg <= w.tolA;
}

// ---- Edges without capacity rows -------------------------------------------------------

void add_plain_edges(McfDetectWork &w) {
  const int32_t Q = w.ncomm;
  if (Q == 0 || w.ncand.empty() || w.nnodes == 0) return;
  // Parallel arcs needed to form an edge: at least 80 percent of the number of commodities, so 6
  // commodities ask for 5. In mode 2 both directions between two nodes fall into one group, hence
  // the doubling.
  int32_t T = int32_t(std::ceil(0.8 * Q));
  if (w.mode == 2) T *= 2;
  std::vector<int32_t> order;
  for (int32_t r : w.ncand)
    if (w.rownode[size_t(r)] >= 0) order.push_back(r);
  // Brings the rows of one node together, so that the loop below gathers a node's arcs in one go.
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return w.rownode[size_t(a)] < w.rownode[size_t(b)]; });
  struct Rec {
    int32_t col, other, enters;
  };
  std::vector<Rec> rec;
  std::vector<int32_t> met(size_t(w.nnodes), -1), metlist;
  size_t p = 0;
  while (p < order.size()) {
    const int32_t u = w.rownode[size_t(order[p])];
    rec.clear();
    for (; p < order.size() && w.rownode[size_t(order[p])] == u; ++p) {
      const int32_t r = order[p];
      for (int64_t q = w.rbeg[size_t(r)]; q < w.rbeg[size_t(r) + 1]; ++q) {
        const int32_t c = w.rcol[size_t(q)];
        if (w.colcomm[size_t(c)] < 0) continue;
        // -2 marks an arc already grouped at its first end without success. Its second end would
        // only repeat that test, so the mark is removed and the arc passed over.
        if (w.coledge[size_t(c)] == -2) {
          w.coledge[size_t(c)] = -1;
          continue;
        }
        if (w.coledge[size_t(c)] != -1) continue;
        int32_t t, h;
        mipcsmcf_arc_ends(w, c, &t, &h);
        if (t < 0 || h < 0) continue;
        if (w.mode == 2)
          rec.push_back({c, t == u ? h : t, 1});
        else if (t == u)
          rec.push_back({c, h, 0});
        else
          rec.push_back({c, t, 1});
      }
      w.work += uint64_t(w.rbeg[size_t(r) + 1] - w.rbeg[size_t(r)]);
    }
    if (rec.empty()) continue;
    // Other nodes in the order first met; per node the entering edge first.
    for (const Rec &x : rec)
      if (met[size_t(x.other)] < 0) met[size_t(x.other)] = int32_t(metlist.size()), metlist.push_back(x.other);
    // Arcs with the same other node and direction become neighbours, so each group is a contiguous
    // run.
    std::stable_sort(rec.begin(), rec.end(), [&](const Rec &a, const Rec &b) {
      return a.other != b.other ? met[size_t(a.other)] < met[size_t(b.other)] : a.enters > b.enters;
    });
    for (int32_t v : metlist) met[size_t(v)] = -1;
    metlist.clear();
    for (size_t s = 0; s < rec.size();) {
      size_t t = s;
      while (t < rec.size() && rec[t].other == rec[s].other && rec[t].enters == rec[s].enters) ++t;
      // Groups that are too small and arcs from a node to itself make no edge.
      if (int32_t(t - s) >= T && rec[s].other != u) {
        const int32_t ed = w.nedges++;
        // No capacity row, hence -1. The link arrays were sized for the earlier edges and must be
        // extended before link_edge writes to them.
        w.ecap.push_back(-1);
        w.etail.push_back(rec[s].enters ? rec[s].other : u);
        w.ehead.push_back(rec[s].enters ? u : rec[s].other);
        w.einc.push_back(0.0);
        w.nextout.push_back(-1);
        w.nextin.push_back(-1);
        link_edge(w, ed);
        for (size_t q = s; q < t; ++q) w.coledge[size_t(rec[q].col)] = ed;
      }
      s = t;
    }
    for (const Rec &x : rec)
      if (w.coledge[size_t(x.col)] == -1) w.coledge[size_t(x.col)] = -2;
  }
  // Removes marks still set, since later code expects -1 or a valid edge.
  for (int32_t c = 0; c < w.n; ++c)
    if (w.coledge[size_t(c)] == -2) w.coledge[size_t(c)] = -1;
}

// ---- Network records ------------------------------------------------------------------

template <class T>
T *carve(char *&p, int64_t count) {
  T *r = reinterpret_cast<T *>(p);
  // Rounds each array up to a multiple of 16 bytes, which keeps the next one aligned: 5 int32_t
  // values take 32 bytes, not 20.
  p += ((count * int64_t(sizeof(T)) + 15) / 16) * 16;
  return r;
}
// Must round exactly as carve does, because the size of the block is the sum of these values.
int64_t bytes_of(int64_t count, int64_t size) { return ((count * size + 15) / 16) * 16; }

// Copies one connected component into a record with its own numbering of nodes, edges and
// commodities. nodemap must hold -1 everywhere on entry and is put back so on both exits, which
// lets components reuse it.
int mipcsmcf_build_network(ZLVENV *env, McfNetwork **out, McfDetectWork &w, std::vector<int32_t> &nodemap,
                  const std::vector<int32_t> &nodes, const std::vector<int32_t> &edges) {
  *out = nullptr;
  const int32_t V = int32_t(nodes.size()), E = int32_t(edges.size());
  for (int32_t i = 0; i < V; ++i) nodemap[size_t(nodes[size_t(i)])] = i;
  // Local commodity numbers. A commodity takes part only if one of its rows in this component has
  // a nonzero right-hand side; the others stay at -1.
  std::vector<int32_t> lk(size_t(w.ncomm), -1);
  for (int32_t r : w.ncand) {
    const int32_t v = w.rownode[size_t(r)];
    const int32_t k = w.rowcomm[size_t(r)];
    if (v >= 0 && k >= 0 && nodemap[size_t(v)] >= 0 && w.d->rhs[r] != 0.0) lk[size_t(k)] = 0;
  }
  int32_t K = 0;
  for (int32_t k = 0; k < w.ncomm; ++k)
    if (lk[size_t(k)] == 0) lk[size_t(k)] = K++;
  const int32_t n = w.n;
  const int64_t VK = int64_t(V) * std::max(K, 1);
  // One allocation holds the record and its arrays, so the inner pointers must not be freed on
  // their own. Each term here has its carve below, and an array added to one must be added to the
  // other.
  const int64_t bytes = bytes_of(1, sizeof(McfNetwork)) + 3 * bytes_of(V, sizeof(void *)) +
                        bytes_of(VK, sizeof(int32_t)) + bytes_of(VK, sizeof(double)) + bytes_of(VK, 1) +
                        2 * bytes_of(V + 1, sizeof(int32_t)) + 3 * bytes_of(E, sizeof(int32_t)) +
                        2 * bytes_of(E, sizeof(double)) + bytes_of(n, sizeof(int32_t));
  char *p = static_cast<char *>(zlvsys_malloc(env->allocator, size_t(bytes)));
  if (p == nullptr) {
    for (int32_t v : nodes) nodemap[size_t(v)] = -1;
    return 1001;
  }
  auto *net = carve<McfNetwork>(p, 1);
  std::memset(net, 0, sizeof(McfNetwork));
  net->nnodes = V;
  net->nedges = E;
  net->ncomm = K;
  net->ncols = n;
  net->mode = w.mode;
  net->node_row = carve<int32_t *>(p, V);
  net->node_mult = carve<double *>(p, V);
  net->node_rev = carve<uint8_t *>(p, V);
  int32_t *rows = carve<int32_t>(p, VK);
  double *mults = carve<double>(p, VK);
  uint8_t *revs = carve<uint8_t>(p, VK);
  net->indeg = carve<int32_t>(p, V + 1);
  net->outdeg = carve<int32_t>(p, V + 1);
  net->edge_caprow = carve<int32_t>(p, E);
  net->edge_tail = carve<int32_t>(p, E);
  net->edge_head = carve<int32_t>(p, E);
  net->edge_capcoef = carve<double>(p, E);
  net->edge_maxabs = carve<double>(p, E);
  net->col_comm = carve<int32_t>(p, n);
  // Points each node at its own stretch of K entries in the shared arrays; row -1 means that the
  // commodity has no row at the node.
  for (int32_t v = 0; v < V; ++v) {
    net->node_row[v] = rows + int64_t(v) * K;
    net->node_mult[v] = mults + int64_t(v) * K;
    net->node_rev[v] = revs + int64_t(v) * K;
    for (int32_t k = 0; k < K; ++k) {
      net->node_row[v][k] = -1;
      net->node_mult[v][k] = 0.0;
      net->node_rev[v][k] = 0;
    }
  }
  for (int32_t v = 0; v <= V; ++v) net->indeg[v] = net->outdeg[v] = 0;
  for (int32_t r : w.ncand) {
    const int32_t g = w.rownode[size_t(r)];
    const int32_t k = w.rowcomm[size_t(r)];
    if (g < 0 || k < 0 || nodemap[size_t(g)] < 0 || lk[size_t(k)] < 0) continue;
    const int32_t v = nodemap[size_t(g)], kk = lk[size_t(k)];
    // Multiplier that brings the row to unit coefficients in the common orientation. Reversal is
    // not folded in but stored in node_rev: with coefficients of 2 and kOrientNeg it is -0.5,
    // reversed or not.
    double mult = w.scale[size_t(r)];
    if (w.nflag[size_t(r)] & kOrientNeg) mult = -mult;
    if (w.csign[size_t(k)] == -1) mult = -mult;
    net->node_row[v][kk] = r;
    net->node_mult[v][kk] = mult;
    net->node_rev[v][kk] = (w.nflag[size_t(r)] & kReversed) ? 1 : 0;
    ++net->nnoderows;
  }
  for (int32_t c = 0; c < n; ++c) {
    const int32_t k = w.colcomm[size_t(c)];
    net->col_comm[c] = k >= 0 ? lk[size_t(k)] : -1;
    if (net->col_comm[c] >= 0) ++net->narcs;
  }
  // Factors per commodity of the work record, participating or not.
  std::vector<double> F(size_t(std::max(w.ncomm, 1)), 0.0);
  for (int32_t i = 0; i < E; ++i) {
    const int32_t e = edges[size_t(i)];
    const int32_t R = w.ecap[size_t(e)];
    net->edge_caprow[i] = R;
    net->edge_capcoef[i] = 1.0;
    net->edge_maxabs[i] = 0.0;
    if (R >= 0) {
      ++net->ncaprows;
      double coef = 0.0, maxabs = 0.0;
      bool have = false;
      for (int64_t q = w.rbeg[size_t(R)]; q < w.rbeg[size_t(R) + 1]; ++q) {
        const double a = w.rval[size_t(q)];
        maxabs = std::max(maxabs, std::fabs(a));
        const int32_t k = w.colcomm[size_t(w.rcol[size_t(q)])];
        // The first arc whose commodity has a known factor fixes the scale of this capacity row.
        // If an earlier row left a factor of 2 and this one has coefficient 4, the multiplier is
        // 0.5, so both rows agree after scaling.
        if (!have && k >= 0 && F[size_t(k)] != 0.0 && a != 0.0) {
          coef = std::fabs(F[size_t(k)] / a);
          have = true;
        }
      }
      if (have) {
        // Rows used through their lower side get a negative multiplier, which turns them into the
        // upper form.
        if ((w.cflag[size_t(R)] & (kCapLower | kCapUpper)) == kCapLower) coef = -coef;
        net->edge_capcoef[i] = coef;
      } else if ((w.cflag[size_t(R)] & (kCapLower | kCapUpper)) == kCapLower) {
        net->edge_capcoef[i] = -1.0;
      }
      net->edge_maxabs[i] = maxabs;
      for (int64_t q = w.rbeg[size_t(R)]; q < w.rbeg[size_t(R) + 1]; ++q) {
        const int32_t k = w.colcomm[size_t(w.rcol[size_t(q)])];
        if (k >= 0 && F[size_t(k)] == 0.0) F[size_t(k)] = net->edge_capcoef[i] * w.rval[size_t(q)];
      }
      w.work += uint64_t(2 * (w.rbeg[size_t(R) + 1] - w.rbeg[size_t(R)]));
    }
    const int32_t t = w.etail[size_t(e)], h = w.ehead[size_t(e)];
    net->edge_tail[i] = t >= 0 ? nodemap[size_t(t)] : -1;
    net->edge_head[i] = h >= 0 ? nodemap[size_t(h)] : -1;
    // Degrees are shifted by one place: slot 0 counts edges whose end is unknown, slot v + 1
    // belongs to node v.
    ++net->outdeg[net->edge_tail[i] + 1];
    ++net->indeg[net->edge_head[i] + 1];
    net->avg_inconsistency += w.einc[size_t(e)] / E;
  }
  for (int32_t v : nodes) nodemap[size_t(v)] = -1;
  *out = net;
  return 0;
}

// Splits the graph into connected components by depth-first search, builds a record for each one
// large enough and keeps the best. On an error the records already in kept stay there for the
// caller to free.
int components(ZLVENV *env, McfDetectWork &w, std::vector<McfNetwork *> &kept) {
  std::vector<uint8_t> nstate(size_t(w.nnodes), 0);  // 0 new, 1 queued, 2 done
  std::vector<int32_t> nodemap(size_t(w.nnodes), -1);
  int32_t M = 4;
  std::vector<int32_t> nodes, edges, stack;
  for (int32_t s = 0; s < w.nnodes; ++s) {
    if (nstate[size_t(s)] == 2) continue;
    int st = callback_check_termination_mip(env);
    if (st != 0) return st;
    nodes.clear();
    edges.clear();
    stack.assign(1, s);
    nstate[size_t(s)] = 1;
    while (!stack.empty()) {
      const int32_t v = stack.back();
      stack.pop_back();
      if (nstate[size_t(v)] == 2) continue;
      nstate[size_t(v)] = 2;
      nodes.push_back(v);
      for (int32_t e = w.firstout[size_t(v)]; e >= 0; e = w.nextout[size_t(e)]) {
        const int32_t x = w.ehead[size_t(e)];
        if (x < 0) {
          edges.push_back(e);
        } else if (nstate[size_t(x)] != 2) {
          edges.push_back(e);
          if (nstate[size_t(x)] == 0) nstate[size_t(x)] = 1, stack.push_back(x);
        }
      }
      for (int32_t e = w.firstin[size_t(v)]; e >= 0; e = w.nextin[size_t(e)]) {
        const int32_t x = w.etail[size_t(e)];
        if (x < 0) {
          edges.push_back(e);
        } else if (nstate[size_t(x)] != 2) {
          edges.push_back(e);
          if (nstate[size_t(x)] == 0) nstate[size_t(x)] = 1, stack.push_back(x);
        }
      }
    }
    w.work += uint64_t(2 * (nodes.size() + edges.size()));
    if (int32_t(nodes.size()) < M || edges.size() < 3) continue;
    McfNetwork *net = nullptr;
    st = mipcsmcf_build_network(env, &net, w, nodemap, nodes, edges);
    if (st != 0) return st;
    const double caps = net->ncaprows;
    // The node and capacity rows must come to at least 2 percent of the model's rows, so at least
    // 20 of 1000, and the edges may disagree by no more than tolB on average.
    const bool ok = double(net->narcs) + caps >= 0 && double(net->narcs) + caps <= 10.0 * w.n &&
                    double(net->nnoderows) + caps >= 0.02 * w.m && double(net->nnoderows) + caps <= 10.0 * w.m &&
                    net->avg_inconsistency <= w.tolB && net->ncomm >= 1;
    if (!ok) {
      mipcsmcf_free_network(env, &net);
      continue;
    }
    // Keeps the list sorted by falling node count, with a newcomer placed behind records of equal
    // size.
    size_t at = 0;
    while (at < kept.size() && kept[at]->nnodes >= net->nnodes) ++at;
    kept.insert(kept.begin() + std::ptrdiff_t(at), net);
    // Once four are kept, smaller components need not be built: with sizes 30, 20, 10 and 8 the
    // minimum becomes 8. A fifth record pushes out the last one.
    if (kept.size() >= 4) M = std::max(M, kept.back()->nnodes);
    if (kept.size() == 5) {
      mipcsmcf_free_network(env, &kept.back());
      kept.pop_back();
    }
  }
  return 0;
}

// Runs the detection steps in the order in which they depend on each other, charging the work and
// checking for termination between them. Returning 0 with kept empty means that no network was
// found, which is not an error.
int detect(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, std::vector<McfNetwork *> &kept) {
  McfDetectWork w;
  w.env = env;
  w.d = lp->lpdata;
  const LpData *d = w.d;
  w.m = d->rows;
  w.n = d->cols;
  const int32_t m = w.m, n = w.n;
  const int32_t setting = zlvparams_int_or(env, ZLV_PARAM_MCFCUTS, 0);
  if (setting == 1) {
    w.tolA = 0.4;
    w.tolB = 0.04;
  } else if (setting == 2) {
    w.tolA = 2.0;
    w.tolB = 0.2;
  }
  // The search state's row-wise copy of the model rows, in its own entry
  // order; without one (or one of other rows) a copy of the columns' rows.
  const auto *srb = state != nullptr ? static_cast<const int64_t *>(state->slots[MIPSLOT_PROP_ROWBEG].data) : nullptr;
  const auto *sre = state != nullptr ? static_cast<const int64_t *>(state->slots[MIPSLOT_PROP_ROWEND].data) : nullptr;
  const auto *sri = state != nullptr ? static_cast<const int32_t *>(state->slots[MIPSLOT_PROP_ROWIND].data) : nullptr;
  const auto *srv = state != nullptr ? static_cast<const double *>(state->slots[MIPSLOT_PROP_ROWVAL].data) : nullptr;
  if (srb != nullptr && sre != nullptr && sri != nullptr && srv != nullptr && state->prop_rows == m &&
      state->prop_cols == n) {
    w.rbeg.assign(size_t(m) + 1, 0);
    for (int32_t i = 0; i < m; ++i) {
      int64_t len = 0;
      // The same index test is used again when copying; if the two differed, the row starts would
      // no longer match the entries.
      for (int64_t q = srb[i]; q < sre[i]; ++q) len += sri[q] >= 0 && sri[q] < n ? 1 : 0;
      w.rbeg[size_t(i) + 1] = w.rbeg[size_t(i)] + len;
    }
    w.rcol.resize(size_t(w.rbeg[size_t(m)]));
    w.rval.resize(size_t(w.rbeg[size_t(m)]));
    int64_t at = 0;
    for (int32_t i = 0; i < m; ++i)
      for (int64_t q = srb[i]; q < sre[i]; ++q) {
        if (sri[q] < 0 || sri[q] >= n) continue;
        w.rcol[size_t(at)] = sri[q];
        w.rval[size_t(at++)] = srv[q];
      }
  } else {
    w.rbeg.assign(size_t(m) + 1, 0);
    for (int32_t j = 0; j < n; ++j)
      for (int64_t q = d->matbeg[j]; q < d->matbeg[j] + d->matcnt[j]; ++q)
        if (d->matind[q] >= 0 && d->matind[q] < m) ++w.rbeg[size_t(d->matind[q]) + 1];
    for (int32_t i = 0; i < m; ++i) w.rbeg[size_t(i) + 1] += w.rbeg[size_t(i)];
    w.rcol.resize(size_t(w.rbeg[size_t(m)]));
    w.rval.resize(size_t(w.rbeg[size_t(m)]));
    {
      // Running write positions, one per row, so that rbeg keeps the starts. Columns are visited
      // in rising order, so the entries of each row end up sorted by column.
      std::vector<int64_t> fill(w.rbeg.begin(), w.rbeg.end() - 1);
      for (int32_t j = 0; j < n; ++j)
        for (int64_t q = d->matbeg[j]; q < d->matbeg[j] + d->matcnt[j]; ++q) {
          const int32_t r = d->matind[q];
          if (r < 0 || r >= m) continue;
          const int64_t at = fill[size_t(r)]++;
          w.rcol[size_t(at)] = j;
          w.rval[size_t(at)] = d->matval[q];
        }
    }
  }
  w.work += uint64_t(2 * w.rbeg[size_t(m)] + m + n);
  // A row's sides from its sense and right-hand side alone: the lower side
  // unless 'L', the upper side unless 'G' (a ranged row has both at its
  // right-hand side).
  w.lo.assign(size_t(m), -kInf);
  w.up.assign(size_t(m), kInf);
  for (int32_t i = 0; i < m; ++i) {
    const double b = d->rhs[i];
    const char s = d->sense[i];
    if (s != 'L') w.lo[size_t(i)] = b;
    if (s != 'G') w.up[size_t(i)] = b;
    if (w.lo[size_t(i)] <= -kInf) w.lo[size_t(i)] = -kInf;
    if (w.up[size_t(i)] >= kInf) w.up[size_t(i)] = kInf;
  }
  // Set-up: every assignment empty; the node LP's duals, zeros without a
  // node LP or when it holds none to read (1004, and 1217, this library's
  // "no solution"); any other failure is passed up.
  int st = 0;
  w.dual.assign(size_t(m), 0.0);
  if (node != nullptr && m > 0) {
    st = solution_compute(env, node, nullptr, nullptr, nullptr, w.dual.data(), nullptr, nullptr, 0, m - 1, 0, -1);
    if (st == 1004 || st == 1217)
      std::fill(w.dual.begin(), w.dual.end(), 0.0);
    else if (st != 0)
      return st;
    st = 0;
  }
  w.nflag.assign(size_t(m), 0);
  w.cflag.assign(size_t(m), 0);
  w.scale.assign(size_t(m), 0.0);
  w.nscore.assign(size_t(m), 0.0);
  w.cscore.assign(size_t(m), 0.0);
  w.posmark.assign(size_t(n), 0);
  w.negmark.assign(size_t(n), 0);
  w.colcomm.assign(size_t(n), -1);
  w.rowcomm.assign(size_t(m), -1);
  w.coledge.assign(size_t(n), -1);
  w.rowedge.assign(size_t(m), -1);
  w.rownode.assign(size_t(m), -1);
  w.colmark.assign(size_t(n), 0);
  charge(w);
  if ((st = callback_check_termination_mip(env)) != 0) return st;
  node_candidates(w);
  charge(w);
  if (w.ncand.empty()) return 0;
  if ((st = callback_check_termination_mip(env)) != 0) return st;
  int no_network = 0;
  mipcsmcf_grow_commodities(w, &no_network);
  charge(w);
  if (no_network) return 0;
  if ((st = callback_check_termination_mip(env)) != 0) return st;
  if (!capacity_candidates(w)) return charge(w), 0;
  charge(w);
  if ((st = callback_check_termination_mip(env)) != 0) return st;
  if (!capacity_rows(w)) return charge(w), 0;
  charge(w);
  if ((st = callback_check_termination_mip(env)) != 0) return st;
  mipcsmcf_match_nodes(w);
  charge(w);
  if ((st = callback_check_termination_mip(env)) != 0) return st;
  if (!mipcsmcf_filter_commodities(w)) return charge(w), 0;
  if ((st = callback_check_termination_mip(env)) != 0) return st;
  if (!edge_ends(w)) return charge(w), 0;
  charge(w);
  if ((st = callback_check_termination_mip(env)) != 0) return st;
  add_plain_edges(w);
  charge(w);
  if ((st = callback_check_termination_mip(env)) != 0) return st;
  st = components(env, w, kept);
  charge(w);
  return st;
}

}  // namespace

int mipcsmcf_detect_networks(ZLVENV *env, ZLVLP *lp, ZLVLP *node, MipSearchState *state, McfNetworkList **out) {
  // Checked before anything else, so that *out can be cleared and is null on every later error
  // return.
  if (out == nullptr) return 1004;
  *out = nullptr;
  if (env == nullptr || lp == nullptr || lp->lpdata == nullptr) return 1004;
  std::vector<McfNetwork *> kept;
  int st = 0;
  // The working arrays are standard vectors and may throw; this turns that into the code for lack
  // of memory. kept lives outside the block, so records built before the exception can still be
  // freed.
  try {
    st = detect(env, lp, node, state, kept);
  } catch (const std::bad_alloc &) {
    st = 1001;
  }
  McfNetworkList *list = nullptr;
  if (st == 0) {
    list = static_cast<McfNetworkList *>(zlvsys_calloc(env->allocator, 1, sizeof(McfNetworkList)));
    if (list == nullptr) st = 1001;
  }
  // When nothing was found the caller still gets a list, with a count of 0 and no item array.
  if (st == 0 && !kept.empty()) {
    list->items = static_cast<McfNetwork **>(zlvsys_calloc(env->allocator, kept.size(), sizeof(McfNetwork *)));
    if (list->items == nullptr) st = 1001;
  }
  if (st != 0) {
    // The records come from the environment's allocator and not from the vector, so they must be
    // released one by one on failure.
    for (McfNetwork *&net : kept) mipcsmcf_free_network(env, &net);
    zlvsys_free(env->allocator, &list);
    return st;
  }
  // From here on the list refers to the records; the vector gives up only its copies of the
  // pointers.
  for (size_t i = 0; i < kept.size(); ++i) list->items[i] = kept[i];
  list->count = int32_t(kept.size());
  *out = list;
  return 0;
}
