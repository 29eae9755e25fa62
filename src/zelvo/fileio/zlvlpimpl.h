// Actions of the grammar LP reader: what each reduction of the parser does
// with the parse state's stores, and the report of a syntax error. Every
// action takes the parse state first and returns a status (0, 1001, 1012,
// 1439, 1605); token values handed to an action are its to free.
#pragma once

#include <cstdint>

struct LpParseState;
struct LpScanner;
struct LpTermValue;
struct LpTermPair;
struct LpIndicatorHead;
struct LpSenseValue;

// Prints the error that ends the parse (syntax error 1427, 1439 or 1605)
// once and leaves the code negated; other codes are left as they are.
void zlvlpimpl_error(LpScanner *scanner, LpParseState *state);

int zlvlpimpl_set_objsense(LpParseState *state, int32_t sense);
int zlvlpimpl_end_objective(LpParseState *state);
int zlvlpimpl_set_objconst(LpParseState *state, char sign, double value);
int zlvlpimpl_sign_objquad(LpParseState *state, char sign);
// The label becomes the pending name; the string is freed.
int zlvlpimpl_set_name(LpParseState *state, char *label);
// Appends (column of the term's name, signed coefficient); frees the term.
int zlvlpimpl_add_term(LpParseState *state, char sign, LpTermValue *term);
// Appends (first column, second column, signed first coefficient); frees
// the pair.
int zlvlpimpl_add_qterm(LpParseState *state, char sign, LpTermPair *pair);
int zlvlpimpl_set_section(LpParseState *state, int32_t section);
int zlvlpimpl_add_row(LpParseState *state, LpSenseValue *rhs);
int zlvlpimpl_set_indicator_var(LpParseState *state, LpIndicatorHead *head);
int zlvlpimpl_add_indicator(LpParseState *state, LpSenseValue *rhs);
int zlvlpimpl_add_qconstr(LpParseState *state, char sign, LpSenseValue *rhs, int64_t line);
// 'l <= x <= u' forms: the left half as bound_value_first, the right half
// as bound_name_first. Frees the name.
int zlvlpimpl_bound_range(LpParseState *state, char left_sense, char *name, char right_sense,
                          double left, double right);
int zlvlpimpl_bound_value_first(LpParseState *state, char sense, char *name, double value);
int zlvlpimpl_bound_name_first(LpParseState *state, char *name, char sense, double value);
int zlvlpimpl_add_listed_name(LpParseState *state, char *name);
int zlvlpimpl_set_types(LpParseState *state, char letter);
int zlvlpimpl_set_sos_type(LpParseState *state, char type);
int zlvlpimpl_add_sos(LpParseState *state);
int zlvlpimpl_add_point(LpParseState *state, double x, double y);
int zlvlpimpl_add_pwl(LpParseState *state, char *y_name, char *x_name, double before, double after,
                      int64_t line);
int zlvlpimpl_end(LpParseState *state);
