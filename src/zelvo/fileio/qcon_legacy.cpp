// The quadratic-constraint section of the legacy binary problem file.
#include "zelvo/env/env.h"
#include "zelvo/fileio/savread.h"
#include "zelvo/fileio/nameset32_sav.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// One record: counts, right-hand side, sense word, then the terms. Every
// column index must name a column and the sense must be 'L' or 'G'.
int read_record(ZLVENV *env, LegacySavReader *lr, QConstrBlock *b, int32_t ncols) {
  // The four values sit in this fixed order ahead of the arrays, and each read runs only while s
  // is 0, so the first failure is the one returned.
  int32_t lin = 0, quad = 0, word = 0;
  double rhs = 0.0;
  int s = savread_read_int32(lr, &lin);
  if (s == 0) s = savread_read_int32(lr, &quad);
  if (s == 0) s = savread_read_double(lr, &rhs);
  if (s == 0) s = savread_read_int32(lr, &word);
  if (s != 0) return s;
  if (lin < 0 || quad < 0) return 1564;
  // Until the block has room for it, q belongs to this function, so a failed init or reserve must
  // free it here.
  auto *q = static_cast<QConstr *>(zlvsys_malloc(env->allocator, sizeof(QConstr)));
  if (q == nullptr) return 1001;
  s = qcon_init(env, q, lin, quad);
  if (s == 0) s = qcon_reserve(env, b, b->count + 1);
  if (s != 0) {
    qcon_free(env, &q);
    return s;
  }
  // The block holds q from here on, so the returns below only report a status; socprw_readlegacy
  // then releases the block with whatever was read.
  b->records[b->count++] = q;
  q->rhs = rhs;
  // Only the low byte counts: a word of 0x0000004C gives 'L'.
  q->sense = char(word & 0xff);
  if (q->sense != 'L' && q->sense != 'G') return 1564;
  s = savread_read_int32_into(lr, lin, q->linind);
  if (s == 0) s = savread_read_doubles_into(lr, lin, q->linval);
  if (s == 0) s = savread_read_int32_into(lr, quad, q->quadrow);
  if (s == 0) s = savread_read_int32_into(lr, quad, q->quadcol);
  if (s == 0) s = savread_read_doubles_into(lr, quad, q->quadval);
  if (s != 0) return s;
  for (int32_t k = 0; k < lin; ++k)
    if (q->linind[k] < 0 || q->linind[k] >= ncols) return 1564;
  for (int32_t k = 0; k < quad; ++k)
    if (q->quadrow[k] < 0 || q->quadrow[k] >= ncols || q->quadcol[k] < 0 ||
        q->quadcol[k] >= ncols)
      return 1564;
  return 0;
}

}  // namespace

int socprw_readlegacy(ZLVENV *env, LegacySavReader *lr, QConstrBlock **slot, int32_t ncols) {
  int32_t present = 0;
  int s = savread_read_int32(lr, &present);
  // A zero flag ends the section at once with status 0, and *slot keeps what it held.
  if (s != 0 || present == 0) return s;
  int32_t keep = 0, n = 0;
  s = savread_read_int32(lr, &keep);
  if (s == 0) s = savread_read_int32(lr, &n);
  if (s != 0) return s;
  if (n < 0) return 1564;
  // Built aside and put in place only when the whole section is sound.
  QConstrBlock *b = qcon_newblock(env);
  if (b == nullptr) return 1001;
  s = qcon_reserve(env, b, n);
  for (int32_t i = 0; i < n && s == 0; ++i) s = read_record(env, lr, b, ncols);
  if (s == 0 && keep != 0) {
    s = nameset_read_plain(env, lr, &b->names);
    if (s == 0 && b->names != nullptr && nameset_count(b->names) != b->count) s = 1564;
  }
  // With keep 0 the records are still read, which moves the reader past them, but the block is
  // dropped and *slot stays untouched.
  if (s != 0 || keep == 0) {
    socpload_freeqconstrlist(env, &b);
    if (s != 0) return s;
  }
  // The old block goes only now, so a failed read leaves the caller's constraints as they were.
  socpload_freeqconstrlist(env, slot);
  *slot = b;
  return 0;
}
