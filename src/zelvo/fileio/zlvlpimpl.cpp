// Actions of the grammar LP reader.
#include "zelvo/fileio/zlvlpimpl.h"

#include <cstdio>
#include <cstring>

#include "zelvo/env/env.h"
#include "zelvo/fileio/readmat.h"
#include "zelvo/fileio/zlvlininfo.h"
#include "zelvo/fileio/zlvlpind.h"
#include "zelvo/fileio/zlvlplex.h"
#include "zelvo/fileio/zlvlpmem.h"
#include "zelvo/qp/qcon.h"
#include "zelvo/fileio/zlvlprhs.h"
#include "zelvo/fileio/zlvlpterm.h"
#include "zelvo/fileio/zlvpwlinfo.h"
#include "zelvo/fileio/zlvpwlmat.h"
#include "zelvo/fileio/zlvquadinfo.h"
#include "zelvo/fileio/zlvvarinfo.h"
#include "zelvo/runtime/error.h"
#include "zelvo/runtime/message.h"
#include "zelvo/runtime/nameset32.h"
#include "zelvo/runtime/zlvsys.h"

namespace {

// Turns the parser's reductions into model data held through the parse state. Actions first
// collect linear terms, quadratic terms and points in reusable lists; a later action copies the
// finished list into the objective, a row set, a quadratic constraint block or the
// piecewise-linear store and clears it. A pending name waits in the state in the same way until a
// stored item takes it. Variable names go through column_of, which hands out columns in order of
// first mention. A nonzero status goes back to the parser, and zlvlpimpl_error prints the codes
// that have a message here.
constexpr double kInfinity = 1e20;

Allocator *env_alloc(LpParseState *st) { return st->env->allocator; }

double signed_value(char sign, double v) { return sign == '-' ? -v : v; }

// Grows the column store until it holds count columns.
int cover_columns(LpParseState *st, int64_t count) {
  // The loop ends only because each grow call either raises the capacity or sets s.
  int s = 0;
  while (s == 0 && st->columns->capacity < count) zlvvarinfo_grow(st->env, st->columns, &s);
  return s;
}

// Index of the named column, added as the next column when it is new.
int column_of(LpParseState *st, const char *name, int32_t *j) {
  int s = 0;
  *j = nameset_find_or_add(env_alloc(st), st->columns->names, name, &s);
  // A negative index without a status is treated as memory running out, so callers never index
  // with it.
  if (s == 0 && *j < 0) s = 1001;
  // Capacity is raised before returning, so a caller may write bounds at j at once; the sum is
  // 64-bit so that j + 1 cannot overflow.
  return s != 0 ? s : cover_columns(st, int64_t{*j} + 1);
}

int ensure_terms(LpParseState *st) {
  int s = 0;
  while (s == 0 && st->terms->count >= st->terms->capacity) zlvlininfo_grow(st->env, st->terms, &s);
  return s;
}

// Repeated columns are kept as separate entries: 2 x + 3 x leaves two entries for x.
int push_term(LpParseState *st, int32_t j, double v) {
  const int s = ensure_terms(st);
  if (s != 0) return s;
  LpLinInfo *l = st->terms;
  l->columns[l->count] = j;
  l->values[l->count] = v;
  ++l->count;
  return 0;
}

// Later code relies on pending_name being null after this, since append_row takes a non-null
// pointer as the next row's name.
void free_pending(LpParseState *st) { zlvsys_free(env_alloc(st), &st->pending_name); }

// Room for one more row in the set.
int ensure_row(LpParseState *st, ReaderRowSet *set) {
  int s = 0;
  while (s == 0 && set->row_count >= set->row_capacity) readmat_grow_rows(st->env, set, &s);
  return s;
}

// Appends the term list as the set's next row under the pending name (or
// the set's default name); clears the list and frees the pending name.
int append_row(LpParseState *st, ReaderRowSet *set, const LpSenseValue *rhs) {
  // All room is reserved and the name added before any counter moves, so a failure leaves the
  // stored rows and entries as they were and keeps the term list.
  int s = ensure_row(st, set);
  const LpLinInfo *l = st->terms;
  while (s == 0 && set->nz_count + l->count > set->nz_capacity)
    readmat_grow_entries(st->env, set, nullptr, nullptr, &s);
  if (s == 0) {
    const char *name = st->pending_name;
    s = nameset_add(env_alloc(st), set->names, 1, name != nullptr ? &name : nullptr);
  }
  if (s != 0) return s;
  const int32_t r = set->row_count;
  std::memcpy(set->col_indices + set->nz_count, l->columns, sizeof(int32_t) * l->count);
  std::memcpy(set->values + set->nz_count, l->values, sizeof(double) * l->count);
  set->nz_count += l->count;
  // add_sos passes a null rhs; then, or when the set has no senses array, only the name and the
  // terms are stored.
  if (rhs != nullptr && set->senses != nullptr) {
    set->senses[r] = rhs->sense;
    set->rhs[r] = rhs->value;
  }
  set->row_count = r + 1;
  // Closes the row: with 5 entries stored before and 3 terms in the list, row r holds entries 5 to
  // 7 and the next row starts at 8.
  set->row_starts[r + 1] = set->nz_count;
  zlvlininfo_clear(st->terms);
  free_pending(st);
  return 0;
}

void print_line_error(LpParseState *st, int code, int64_t line) {
  char format[ERROR_TEXT_CAPACITY];
  const char *f = error_format(st->env, code);
  // A missing text becomes an empty format; otherwise the text must take one long long argument.
  std::snprintf(format, sizeof format, "%s", f != nullptr ? f : "");
  message_printf(st->env, env_error_channel(st->env), format, static_cast<long long>(line));
}

void set_lower(LpVarInfo *v, int32_t j, double x) { v->lower[j] = x; }
void set_upper(LpVarInfo *v, int32_t j, double x) { v->upper[j] = x; }

// value sense x: 'L' lower, 'G' upper, 'E' both.
void apply_value_first(LpVarInfo *v, int32_t j, char sense, double x) {
  // For 3 <= x the sense is 'L' and the value limits x from below, so lower[j] becomes 3;
  // apply_name_first is the mirror image.
  if (sense == 'L' || sense == 'E') set_lower(v, j, x);
  if (sense == 'G' || sense == 'E') set_upper(v, j, x);
}

// x sense value: 'L' upper, 'G' lower, 'E' both.
void apply_name_first(LpVarInfo *v, int32_t j, char sense, double x) {
  if (sense == 'L' || sense == 'E') set_upper(v, j, x);
  if (sense == 'G' || sense == 'E') set_lower(v, j, x);
}

}  // namespace

void zlvlpimpl_error(LpScanner *scanner, LpParseState *st) {
  // A fatal scanner failure has its own text in fatal_message, so nothing is printed for it here.
  if (st->fatal) return;
  const int code = st->error;
  // With code 0 neither an action nor the scanner has set an error, so the parser itself rejected
  // the token; 1427 is what the scanner leaves for a number out of range.
  if (code == 0 || code == 1427) {
    char format[ERROR_TEXT_CAPACITY];
    const char *f = error_format(st->env, 1427);
    std::snprintf(format, sizeof format, "%s", f != nullptr ? f : "");
    message_printf(st->env, env_error_channel(st->env), format,
                   static_cast<int>(zlvlplex_line(scanner)), zlvlplex_text(scanner));
    // A negated code matches neither branch, so a second call prints nothing.
    st->error = -1427;
  } else if (code == 1439 || code == 1605) {
    print_line_error(st, code, zlvlplex_line(scanner) - 1);
    st->error = -code;
  }
}

int zlvlpimpl_set_objsense(LpParseState *st, int32_t sense) {
  *st->obj_sense = sense;
  return 0;
}

int zlvlpimpl_end_objective(LpParseState *st) {
  // Ownership of the name moves to obj_name; clearing pending_name keeps it from being freed twice
  // or given to the first constraint.
  if (st->pending_name != nullptr) {
    zlvsys_free(env_alloc(st), st->obj_name);
    *st->obj_name = st->pending_name;
    st->pending_name = nullptr;
  }
  int s = cover_columns(st, nameset_count(st->columns->names));
  if (s != 0) return s;
  const LpLinInfo *l = st->terms;
  // Adding lets repeated variables sum up: from a cost of 0, 2 x + 3 x gives 5.
  for (int32_t k = 0; k < l->count; ++k) st->columns->objective[l->columns[k]] += l->values[k];
  zlvlininfo_clear(st->terms);
  const LpQuadInfo *q = st->quad_terms;
  // The triples are copied out because the same list is cleared below and used again for quadratic
  // constraints. The values are copied without scaling.
  if (q->count > 0) {
    Allocator *a = env_alloc(st);
    const size_t n = static_cast<size_t>(q->count);
    st->q_first = static_cast<int32_t *>(zlvsys_malloc(a, n * sizeof(int32_t)));
    st->q_second = static_cast<int32_t *>(zlvsys_malloc(a, n * sizeof(int32_t)));
    st->q_values = static_cast<double *>(zlvsys_malloc(a, n * sizeof(double)));
    if (st->q_first == nullptr || st->q_second == nullptr || st->q_values == nullptr) return 1001;
    std::memcpy(st->q_first, q->first, n * sizeof(int32_t));
    std::memcpy(st->q_second, q->second, n * sizeof(int32_t));
    std::memcpy(st->q_values, q->values, n * sizeof(double));
    st->q_count = q->count;
  }
  zlvquadinfo_clear(st->quad_terms);
  return 0;
}

int zlvlpimpl_set_objconst(LpParseState *st, char sign, double value) {
  *st->obj_constant = signed_value(sign, value);
  return 0;
}

// Must run before zlvlpimpl_end_objective, which copies the terms and empties the list. A '-'
// turns values 2 and -3 into -2 and 3; another sign changes nothing.
int zlvlpimpl_sign_objquad(LpParseState *st, char sign) {
  if (sign == '-') {
    LpQuadInfo *q = st->quad_terms;
    for (int32_t k = 0; k < q->count; ++k) q->values[k] = -q->values[k];
  }
  return 0;
}

int zlvlpimpl_set_name(LpParseState *st, char *label) {
  free_pending(st);
  const size_t n = std::strlen(label) + 1;
  // The label lives in the scratch allocator, but the pending name must come from the
  // environment's allocator, because free_pending releases it there and the objective may take it
  // over.
  st->pending_name = static_cast<char *>(zlvsys_malloc(env_alloc(st), n));
  if (st->pending_name != nullptr) std::memcpy(st->pending_name, label, n);
  zlvlpmem_free(st->scratch, label);
  return st->pending_name != nullptr ? 0 : 1001;
}

int zlvlpimpl_add_term(LpParseState *st, char sign, LpTermValue *term) {
  int32_t j = -1;
  int s = column_of(st, term->name, &j);
  if (s == 0) s = push_term(st, j, signed_value(sign, term->coef));
  // Freed on failure too, so the parser must not touch the term after this call.
  zlvlpterm_free(st->scratch, term);
  return s;
}

int zlvlpimpl_add_qterm(LpParseState *st, char sign, LpTermPair *pair) {
  int32_t i = -1, j = -1;
  int s = column_of(st, pair->first->name, &i);
  if (s == 0) s = column_of(st, pair->second->name, &j);
  LpQuadInfo *q = st->quad_terms;
  while (s == 0 && q->count >= q->capacity) zlvquadinfo_grow(st->env, q, &s);
  if (s == 0) {
    q->first[q->count] = i;
    q->second[q->count] = j;
    // Only the first factor's coefficient counts: 3 x * y is stored as (x, y, 3).
    q->values[q->count] = signed_value(sign, pair->first->coef);
    ++q->count;
  }
  zlvlpterm_pair_free(st->scratch, pair);
  return s;
}

int zlvlpimpl_set_section(LpParseState *st, int32_t section) {
  st->section = section;
  return 0;
}

// Any section other than lazy constraints and user cuts sends the row to the ordinary rows. The
// chosen set must already exist, since append_row reads it without a null check.
int zlvlpimpl_add_row(LpParseState *st, LpSenseValue *rhs) {
  ReaderRowSet *set = st->section == LPPARSE_LAZY        ? *st->lazy_constraints
                      : st->section == LPPARSE_USER_CUTS ? *st->user_cuts
                                                         : st->rows;
  const int s = append_row(st, set, rhs);
  zlvlprhs_free(st->scratch, rhs);
  return s;
}

// Fills the slot at row_count without advancing it; the append_row call in zlvlpimpl_add_indicator
// later completes the row at that same index. No other indicator row may be started in between, or
// it would overwrite this slot.
int zlvlpimpl_set_indicator_var(LpParseState *st, LpIndicatorHead *head) {
  ReaderRowSet *set = *st->indicators;
  int32_t j = -1;
  int s = ensure_row(st, set);
  if (s == 0) s = column_of(st, head->name, &j);
  if (s == 0) {
    set->ind_columns[set->row_count] = j;
    // The sign carries the complement: arrow kind 1 is stored as 1 for a plain variable and as -1
    // for a complemented one.
    set->ind_codes[set->row_count] = head->complemented ? -head->kind : head->kind;
  }
  zlvlpind_free(st->scratch, head);
  return s;
}

int zlvlpimpl_add_indicator(LpParseState *st, LpSenseValue *rhs) {
  // Indicator rows are accepted only in the ordinary constraints section; elsewhere nothing is
  // stored, but rhs is still freed.
  int s = st->section == LPPARSE_CONSTRAINTS ? 0 : 1439;
  if (s == 0) s = append_row(st, *st->indicators, rhs);
  zlvlprhs_free(st->scratch, rhs);
  return s;
}

int zlvlpimpl_add_qconstr(LpParseState *st, char sign, LpSenseValue *rhs, int64_t line) {
  int s = st->section == LPPARSE_CONSTRAINTS ? 0 : 1605;
  // Without quadratic terms the constraint is stored as an ordinary linear row, and the sign has
  // no effect.
  if (s == 0 && st->quad_terms->count == 0) {
    s = append_row(st, st->rows, rhs);
  } else if (s == 0) {
    // The terms as written, negated for a bracket after '-'.
    (void)line;
    LpQuadInfo *q = st->quad_terms;
    if (sign == '-')
      for (int32_t k = 0; k < q->count; ++k) q->values[k] = -q->values[k];
    QConstrBlock **dest = st->quad_constraints;
    // The block is created at the first quadratic constraint, so a null pointer means that none
    // has been stored.
    if (*dest == nullptr && (*dest = qcon_newblock(st->env)) == nullptr) s = 1001;
    const LpLinInfo *l = st->terms;
    if (s == 0)
      s = qcon_create(st->env, *dest, 0, l->count, q->count, rhs->sense, rhs->value, l->columns,
                      l->values, q->first, q->second, q->values, st->pending_name);
    if (s == 0) {
      zlvlininfo_clear(st->terms);
      zlvquadinfo_clear(q);
    }
  }
  // On the linear path append_row has already released the name; this call covers the quadratic
  // path and the failures.
  free_pending(st);
  zlvlprhs_free(st->scratch, rhs);
  return s;
}

// For 2 <= x <= 8 the left half sets lower to 2 and the right half sets upper to 8. The right half
// is applied last, so it wins where both set the same bound. A name first seen here becomes a new
// column.
int zlvlpimpl_bound_range(LpParseState *st, char left_sense, char *name, char right_sense,
                          double left, double right) {
  int32_t j = -1;
  const int s = column_of(st, name, &j);
  if (s == 0) {
    apply_value_first(st->columns, j, left_sense, left);
    apply_name_first(st->columns, j, right_sense, right);
  }
  zlvlpmem_free(st->scratch, name);
  return s;
}

int zlvlpimpl_bound_value_first(LpParseState *st, char sense, char *name, double value) {
  int32_t j = -1;
  const int s = column_of(st, name, &j);
  if (s == 0) apply_value_first(st->columns, j, sense, value);
  zlvlpmem_free(st->scratch, name);
  return s;
}

int zlvlpimpl_bound_name_first(LpParseState *st, char *name, char sense, double value) {
  int32_t j = -1;
  const int s = column_of(st, name, &j);
  if (s == 0) apply_name_first(st->columns, j, sense, value);
  zlvlpmem_free(st->scratch, name);
  return s;
}

// Borrows the term list as a plain list of columns; the value 1.0 is a filler that
// zlvlpimpl_set_types does not read.
int zlvlpimpl_add_listed_name(LpParseState *st, char *name) {
  int32_t j = -1;
  int s = column_of(st, name, &j);
  if (s == 0) s = push_term(st, j, 1.0);
  zlvlpmem_free(st->scratch, name);
  return s;
}

int zlvlpimpl_set_types(LpParseState *st, char letter) {
  const int s = cover_columns(st, nameset_count(st->columns->names));
  if (s != 0) return s;
  const LpLinInfo *l = st->terms;
  // A variable listed again under another letter ends up with the later one.
  for (int32_t k = 0; k < l->count; ++k) st->columns->types[l->columns[k]] = letter;
  zlvlininfo_clear(st->terms);
  return 0;
}

// Like the indicator head, the type goes into the slot at row_count, which zlvlpimpl_add_sos then
// completes; the two calls must stay in this order.
int zlvlpimpl_set_sos_type(LpParseState *st, char type) {
  const int s = ensure_row(st, st->sos);
  if (s == 0) st->sos->sos_types[st->sos->row_count] = type;
  return s;
}

int zlvlpimpl_add_sos(LpParseState *st) { return append_row(st, st->sos, nullptr); }

// Points pile up in the order given until zlvlpimpl_add_pwl copies them and empties the list.
int zlvlpimpl_add_point(LpParseState *st, double x, double y) {
  LpPwlPoints *p = st->points;
  int s = 0;
  while (s == 0 && p->count >= p->capacity) zlvpwlinfo_grow(st->env, p, &s);
  if (s == 0) {
    p->x[p->count] = x;
    p->y[p->count] = y;
    ++p->count;
  }
  return s;
}

int zlvlpimpl_add_pwl(LpParseState *st, char *y_name, char *x_name, double before, double after,
                      int64_t line) {
  LpPwlMat *m = st->pwl;
  const char *name = st->pending_name;
  int s = nameset_add(env_alloc(st), m->names, 1, name != nullptr ? &name : nullptr);
  int32_t x = -1, y = -1;
  if (s == 0) s = column_of(st, x_name, &x);
  // x is looked up before y, so when both names are new x gets the lower column index.
  if (s == 0) s = column_of(st, y_name, &y);
  const LpPwlPoints *p = st->points;
  while (s == 0 && m->point_capacity < m->point_count + p->count)
    zlvpwlmat_grow_points(st->env, m, &s);
  while (s == 0 && m->count >= m->capacity) zlvpwlmat_grow_constraints(st->env, m, &s);
  if (s == 0) {
    const int32_t i = m->count;
    m->x_cols[i] = x;
    m->y_cols[i] = y;
    m->slope_before[i] = before;
    m->slope_after[i] = after;
    if (m->lines != nullptr) m->lines[i] = line;
    std::memcpy(m->x_points + m->point_count, p->x, sizeof(double) * p->count);
    std::memcpy(m->y_points + m->point_count, p->y, sizeof(double) * p->count);
    m->point_count += p->count;
    // With 4 points stored before and 3 in the list, constraint i holds points 4 to 6 and the next
    // one starts at 7.
    m->starts[i + 1] = m->point_count;
    m->count = i + 1;
  }
  // Points, pending name and both strings are released on failure as well as on success.
  zlvpwlinfo_clear(st->points);
  free_pending(st);
  zlvlpmem_free(st->scratch, y_name);
  zlvlpmem_free(st->scratch, x_name);
  return s;
}

// Until this call the name set alone knows how many columns there are; the count is published once
// the arrays cover all of them.
int zlvlpimpl_end(LpParseState *st) {
  const int32_t n = nameset_count(st->columns->names);
  const int s = cover_columns(st, n);
  if (s == 0) st->columns->count = n;
  return s;
}
