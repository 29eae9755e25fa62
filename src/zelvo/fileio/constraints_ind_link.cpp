/*
 * Flattens a stored indicator constraint record into the view the LP writer takes, and writes it
 * as one labelled line. The writer is published through a table pointer, set once by the register
 * function.
 */
#include "zelvo/fileio/constraints_ind_link.h"

#include <cstdint>

#include "zelvo/fileio/lptext.h"
#include "zelvo/fileio/lpwrite.h"
#include "zelvo/model/constraints.h"
#include "zelvo/model/constraints_ind.h"
#include "zelvo/model/constraints_ind_link.h"

int constraints_ind_write_lp(const void *record, const char *name, ZLVENV *env, ZLVLP *lp,
                             LpLineBuffer *b, const char *const *colnames) {
  const auto *r = static_cast<const GcIndicatorRecord *>(record);
  IndConstrView v{};
  // A record with an empty indicator row gets column -1, so indices[0] is read only when it
  // exists.
  v.indcol = r->indicator.count > 0 ? r->indicator.indices[0] : -1;
  v.complemented = r->complemented;
  v.sense = r->row.sense;
  v.rhs = r->row.rhs;
  v.type = r->type;
  v.extra = r->extra;
  v.nz = r->row.count;
  v.ind = r->row.indices;
  v.val = r->row.values;
  const int64_t n = lpwrite_label(b->line + b->fill, b->indent, name);
  lpwrite_linebuf_commit(env, b, n);
  const int s = lpwrite_indicator_view(env, lp, v, b, colnames, name);
  // Flushed only after the whole line was written without error.
  if (s == 0) lpwrite_linebuf_flush(env, b);
  return s;
}

namespace {

constexpr ConstraintsIndLink kConstraintsIndLink = {constraints_ind_write_lp};

}  // namespace

void constraints_ind_register_links() { constraints_ind_link = &kConstraintsIndLink; }
