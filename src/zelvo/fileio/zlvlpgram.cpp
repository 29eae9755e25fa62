// Parser of the grammar LP reader.
#include "zelvo/fileio/zlvlpgram.h"

#include <cstring>

#include "zelvo/fileio/zlvlpgram_tables.h"
#include "zelvo/fileio/zlvlpimpl.h"
#include "zelvo/fileio/zlvlpind.h"
#include "zelvo/fileio/zlvlplex.h"
#include "zelvo/fileio/zlvlpmem.h"
#include "zelvo/fileio/zlvlprhs.h"
#include "zelvo/fileio/zlvlpterm.h"

// Runs a table-driven shift-reduce parse of an LP file. ZLVPLPparse pulls tokens from the scanner,
// keeps states and values on a Stack, and calls reduce when a grammar rule is complete; reduce
// builds terms, pairs and right-hand sides or hands finished pieces to the zlvlpimpl functions,
// which work on the shared LpParseState. Text and objects in a value belong to the stack until
// take moves them out, and release frees what was not taken. The first error recorded in st->error
// ends the parse.
static_assert(LPGRAM_TERMINALS == LPGTOK_COUNT, "parser tables and scanner tokens differ");

namespace {

constexpr int32_t kFirstStack = 200;
// Capacities run 200, 400, 800, 1600, 3200, 6400 and then 10000, since doubling 6400 would pass
// the limit.
constexpr int32_t kMaxStack = 10000;
constexpr double kInfinity = 1e20;

// Moves a pointer out and nulls its field, so a later release of the same value cannot free it
// again.
template <class T>
T take(T &field) {
  T v = field;
  field = nullptr;
  return v;
}

// Frees whatever a value still owns.
inline void release(Allocator *a, LpSemValue *v) {
  // Each field is nulled as it is freed, so releasing a value twice is harmless.
  if (v->text != nullptr) zlvlpmem_free(a, take(v->text));
  if (v->term != nullptr) zlvlpterm_free(a, take(v->term));
  if (v->pair != nullptr) zlvlpterm_pair_free(a, take(v->pair));
  if (v->head != nullptr) zlvlpind_free(a, take(v->head));
  if (v->rhs != nullptr) zlvlprhs_free(a, take(v->rhs));
}

// A value the scanner could not form (memory, or a number out of range) is
// missing; the error code it left ends the parse.
int need(LpParseState *st, const void *p) {
  // An error already recorded wins over 1001, so a number out of range is not reported as a memory
  // failure.
  if (st->error != 0) return st->error;
  return p != nullptr ? 0 : 1001;
}

// Runs the action of a reduction. v points at the right side's values;
// *out receives the value of the left side.
int reduce(LpParseState *st, int action, LpSemValue *v, LpSemValue *out) {
  Allocator *a = st->scratch;
  // v[0] is the leftmost symbol of the right side. Once a pointer goes through take, the parser no
  // longer frees it, even if the called function fails, so that function has to dispose of it.
  switch (action) {
    case LPRULE_OBJSENSE:
      return zlvlpimpl_set_objsense(st, v[0].integer);
    case LPRULE_END_OBJECTIVE:
      return zlvlpimpl_end_objective(st);
    case LPRULE_LABEL: {
      const int s = need(st, v[0].text);
      return s != 0 ? s : zlvlpimpl_set_name(st, take(v[0].text));
    }
    // Objective constants: [sign] NUMBER, after linear terms or a bracket.
    case LPRULE_OBJCONST_1:
      return st->error != 0 ? st->error : zlvlpimpl_set_objconst(st, '+', v[0].number);
    case LPRULE_OBJCONST_2:
      return st->error != 0 ? st->error : zlvlpimpl_set_objconst(st, v[0].letter, v[1].number);
    case LPRULE_OBJCONST_3:
      return st->error != 0 ? st->error : zlvlpimpl_set_objconst(st, v[1].letter, v[2].number);
    case LPRULE_OBJQUAD_SIGN:
      return zlvlpimpl_sign_objquad(st, v[1].letter);
    case LPRULE_OBJQUAD_SIGN_CONST: {
      // The bracket's sign is applied before the constant is added, and a failure here leaves the
      // constant unused.
      const int s = zlvlpimpl_sign_objquad(st, v[1].letter);
      if (s != 0 || st->error != 0) return s != 0 ? s : st->error;
      return zlvlpimpl_set_objconst(st, v[3].letter, v[4].number);
    }
    case LPRULE_TERM_NAME: {
      const int s = need(st, v[0].text);
      if (s != 0) return s;
      char *name = take(v[0].text);
      // The coefficient starts at 1. The name is freed right after on success and failure alike,
      // so the term cannot rely on this buffer.
      out->term = zlvlpterm_create(a, name, static_cast<int64_t>(std::strlen(name)), 1.0);
      zlvlpmem_free(a, name);
      return out->term != nullptr ? 0 : 1001;
    }
    case LPRULE_PLUS:
      out->letter = '+';
      return 0;
    case LPRULE_MINUS:
      out->letter = '-';
      return 0;
    case LPRULE_LTERM_1: {
      const int s = need(st, v[0].term);
      return s != 0 ? s : zlvlpimpl_add_term(st, '+', take(v[0].term));
    }
    case LPRULE_LTERM_2: {
      const int s = need(st, v[1].term);
      return s != 0 ? s : zlvlpimpl_add_term(st, v[0].letter, take(v[1].term));
    }
    case LPRULE_LTERM_3: {
      const int s = need(st, v[2].term);
      return s != 0 ? s : zlvlpimpl_add_term(st, v[1].letter, take(v[2].term));
    }
    case LPRULE_PRODUCT: {
      int s = need(st, v[0].term);
      if (s == 0) s = need(st, v[2].term);
      if (s != 0) return s;
      // A coefficient on the second factor (2 x * 3 y) multiplies the
      // term's coefficient, which the first factor carries.
      v[0].term->coef *= v[2].term->coef;
      // For 2 x * 3 y the first term now carries 6. Both terms stay in v until the pair exists, so
      // a failed creation leaves them to the caller's release loop.
      out->pair = zlvlpterm_pair_create(a, v[0].term, v[2].term);
      if (out->pair == nullptr) return 1001;
      v[0].term = v[2].term = nullptr;
      return 0;
    }
    case LPRULE_SQUARE: {
      const int s = need(st, v[0].term);
      if (s != 0) return s;
      // The single term is passed as both factors, and clearing v[0].term once gives up the
      // parser's hold on it.
      out->pair = zlvlpterm_pair_create(a, v[0].term, v[0].term);
      if (out->pair == nullptr) return 1001;
      v[0].term = nullptr;
      return 0;
    }
    case LPRULE_QTERM_1:
      // No need check: the product and square actions, which set pair in this function, return
      // 1001 rather than leave it null.
      return zlvlpimpl_add_qterm(st, '+', take(v[0].pair));
    case LPRULE_QTERM_2:
      return zlvlpimpl_add_qterm(st, v[0].letter, take(v[1].pair));
    case LPRULE_QTERM_3:
      return zlvlpimpl_add_qterm(st, v[1].letter, take(v[2].pair));
    case LPRULE_SECTION_ST:
      return zlvlpimpl_set_section(st, LPPARSE_CONSTRAINTS);
    case LPRULE_SECTION_LAZY:
      return zlvlpimpl_set_section(st, LPPARSE_LAZY);
    case LPRULE_SECTION_CUTS:
      return zlvlpimpl_set_section(st, LPPARSE_USER_CUTS);
    case LPRULE_SENSE_L:
      out->letter = 'L';
      return 0;
    case LPRULE_SENSE_G:
      out->letter = 'G';
      return 0;
    case LPRULE_SENSE_E:
      out->letter = 'E';
      return 0;
    case LPRULE_RHS_1:
    case LPRULE_RHS_2: {
      if (st->error != 0) return st->error;
      const bool sign = action == LPRULE_RHS_2;
      // The two forms differ in where the number sits: 'L', '-', 5 takes v[2] and gives -5, while
      // 'G', 3 takes v[1] and gives 3.
      double x = sign ? v[2].number : v[1].number;
      if (sign && v[1].letter == '-') x = -x;
      out->rhs = zlvlprhs_create(a, v[0].letter, x);
      return out->rhs != nullptr ? 0 : 1001;
    }
    case LPRULE_ROW_1:
      return zlvlpimpl_add_row(st, take(v[0].rhs));
    case LPRULE_ROW_2:
      return zlvlpimpl_add_row(st, take(v[1].rhs));
    case LPRULE_INDICATOR_HEAD: {
      const int s = need(st, v[0].head);
      return s != 0 ? s : zlvlpimpl_set_indicator_var(st, take(v[0].head));
    }
    case LPRULE_INDICATOR_2:
      return zlvlpimpl_add_indicator(st, take(v[1].rhs));
    case LPRULE_INDICATOR_3:
      return zlvlpimpl_add_indicator(st, take(v[2].rhs));
    case LPRULE_QCONSTR_2:
      // v[0].line is the line on which the constraint's first symbol began, not the line the
      // scanner has reached by now.
      return zlvlpimpl_add_qconstr(st, '+', take(v[1].rhs), v[0].line);
    case LPRULE_QCONSTR_4:
      return zlvlpimpl_add_qconstr(st, v[1].letter, take(v[3].rhs), v[0].line);
    case LPRULE_SIGNED_NUMBER:
      if (st->error != 0) return st->error;
      // The sign comes as a letter of its own: '-' followed by 3 gives -3, and any other letter
      // leaves the number unchanged.
      out->number = v[0].letter == '-' ? -v[1].number : v[1].number;
      return 0;
    case LPRULE_INF:
      out->number = kInfinity;
      return 0;
    case LPRULE_MINUS_INF:
      out->number = -kInfinity;
      return 0;
    case LPRULE_BOUND_RANGE: {
      const int s = need(st, v[2].text);
      // For 0 <= x <= 10 the call receives 'L', x, 'L', 0, 10: both senses as written from left to
      // right, then the two numbers.
      return s != 0 ? s
                    : zlvlpimpl_bound_range(st, v[1].letter, take(v[2].text), v[3].letter,
                                            v[0].number, v[4].number);
    }
    case LPRULE_BOUND_VALUE_FIRST: {
      const int s = need(st, v[2].text);
      // The sense is passed as written with the number on the left, so 5 >= x arrives as 'G' and 5
      // although it limits x from above.
      return s != 0 ? s
                    : zlvlpimpl_bound_value_first(st, v[1].letter, take(v[2].text), v[0].number);
    }
    case LPRULE_BOUND_NAME_FIRST: {
      const int s = need(st, v[0].text);
      return s != 0 ? s : zlvlpimpl_bound_name_first(st, take(v[0].text), v[1].letter, v[2].number);
    }
    case LPRULE_BOUND_FREE: {
      const int s = need(st, v[0].text);
      // A free variable is entered as the range -1e20 <= x <= 1e20, so it takes the same path as a
      // written range.
      return s != 0 ? s
                    : zlvlpimpl_bound_range(st, 'L', take(v[0].text), 'L', -kInfinity, kInfinity);
    }
    case LPRULE_LISTED_1: {
      const int s = need(st, v[0].text);
      return s != 0 ? s : zlvlpimpl_add_listed_name(st, take(v[0].text));
    }
    case LPRULE_LISTED_2: {
      const int s = need(st, v[1].text);
      return s != 0 ? s : zlvlpimpl_add_listed_name(st, take(v[1].text));
    }
    case LPRULE_TYPES_B:
      return zlvlpimpl_set_types(st, 'B');
    case LPRULE_TYPES_I:
      return zlvlpimpl_set_types(st, 'I');
    case LPRULE_TYPES_S:
      return zlvlpimpl_set_types(st, 'S');
    case LPRULE_SOS_TYPE_1:
      return zlvlpimpl_set_sos_type(st, '1');
    case LPRULE_SOS_TYPE_2:
      return zlvlpimpl_set_sos_type(st, '2');
    case LPRULE_SOS_SET:
      return zlvlpimpl_add_sos(st);
    case LPRULE_MEMBER_1: {
      const int s = need(st, v[0].term);
      // Set members go through the same function as linear terms, always with '+'.
      return s != 0 ? s : zlvlpimpl_add_term(st, '+', take(v[0].term));
    }
    case LPRULE_MEMBER_2: {
      const int s = need(st, v[1].term);
      return s != 0 ? s : zlvlpimpl_add_term(st, '+', take(v[1].term));
    }
    case LPRULE_POINT_1:
      // A point arrives as one value holding both coordinates, in number and number2.
      return st->error != 0 ? st->error : zlvlpimpl_add_point(st, v[0].number, v[0].number2);
    case LPRULE_POINT_2:
      return st->error != 0 ? st->error : zlvlpimpl_add_point(st, v[1].number, v[1].number2);
    case LPRULE_PWL: {
      int s = need(st, v[0].text);
      // Both names are checked before either is taken, so if one is missing the other is still in
      // v to be released.
      if (s == 0) s = need(st, v[2].text);
      return s != 0 ? s
                    : zlvlpimpl_add_pwl(st, take(v[0].text), take(v[2].text), v[3].number,
                                        v[5].number, v[0].line);
    }
    case LPRULE_FILE:
      return zlvlpimpl_end(st);
    default:
      return 0;
  }
}

// Two parallel arrays: entry i pairs a parser state with the value of the symbol that led to it.
// Entries above top are uninitialised or stale and must not be read; top is -1 while the stack is
// empty.
struct Stack {
  int16_t *states = nullptr;
  LpSemValue *values = nullptr;
  int32_t capacity = 0;
  int32_t top = -1;
};

// Room for one more entry; false when the stack cannot grow.
bool room(Allocator *a, Stack *k) {
  if (k->top + 1 < k->capacity) return true;
  if (k->capacity >= kMaxStack) return false;
  const int32_t cap = k->capacity == 0              ? kFirstStack
                      : 2 * k->capacity > kMaxStack ? kMaxStack
                                                    : 2 * k->capacity;
  auto *s = static_cast<int16_t *>(zlvlpmem_realloc(a, k->states, sizeof(int16_t) * cap));
  if (s == nullptr) return false;
  // Stored before the second allocation because realloc may have moved the block. If values then
  // fails to grow, capacity keeps its old figure, which both arrays still satisfy.
  k->states = s;
  auto *v = static_cast<LpSemValue *>(zlvlpmem_realloc(a, k->values, sizeof(LpSemValue) * cap));
  if (v == nullptr) return false;
  k->values = v;
  k->capacity = cap;
  return true;
}

}  // namespace

// Returns 0 when the input is accepted, 1 after a syntax error or an error recorded in st, and 2
// when the stack cannot grow.
int ZLVPLPparse(LpScanner *scanner, LpParseState *st) {
  Allocator *a = st->scratch;
  Stack k;
  LpSemValue look{};
  int token = -1;  // no lookahead read
  int result = 1;
  if (!room(a, &k)) return 2;
  k.states[++k.top] = 0;
  // The start state has no symbol, but the final cleanup releases entry 0 as well, so its pointers
  // must be null.
  std::memset(static_cast<void *>(&k.values[0]), 0, sizeof(LpSemValue));
  for (;;) {
    const int state = k.states[k.top];
    if (state == LPGRAM_ACCEPT) {
      result = 0;
      break;
    }
    // A state with a default rule reduces without reading a token, so the scanner advances only
    // when the choice depends on the next symbol.
    int rule = kLpGramDefault[state];
    if (rule < 0) {
      if (token < 0) {
        token = ZLVPLPlex(&look, scanner);
        if (token < 0) token = LPGTOK_END_OF_INPUT;  // a fatal scanner error ends the input
      }
      // Positive entries shift to state act - 1, zero is a syntax error, and negative entries
      // reduce by rule -act - 1: 8 shifts to state 7, -5 reduces by rule 4.
      const int act = kLpGramAction[state][token];
      if (act > 0) {
        // The stack stops growing only when memory runs out (every list is
        // left-recursive): the caller reports 1001, and no syntax-error
        // message is printed that would name a line for a memory failure.
        if (!room(a, &k)) {
          result = 2;
          break;
        }
        ++k.top;
        k.states[k.top] = static_cast<int16_t>(act - 1);
        k.values[k.top] = look;
        // The stack entry now owns the token's pointers; without this reset the final release of
        // look could free them a second time.
        look = LpSemValue{};
        token = -1;
        continue;
      }
      if (act == 0) {
        zlvlpimpl_error(scanner, st);
        break;
      }
      rule = -act - 1;
    }
    const LpGramRule &r = kLpGramRules[rule];
    // With top at 6 and a length of 3, v covers entries 4 to 6. An empty right side leaves v one
    // past the top, hence the length tests below.
    LpSemValue *v = &k.values[k.top - r.length + 1];
    LpSemValue out{};
    const int64_t line = r.length > 0 ? v[0].line : zlvlplex_line(scanner);
    int s = 0;
    if (r.action == LPRULE_NONE) {
      if (r.length > 0) {
        // A rule without an action passes its first value up unchanged; clearing v[0] keeps the
        // release loop from freeing what out now owns.
        out = v[0];
        v[0] = LpSemValue{};
      }
    } else {
      s = reduce(st, r.action, v, &out);
    }
    out.line = line;
    // Frees whatever the action did not take, including everything left behind when it failed
    // early.
    for (int32_t i = 0; i < r.length; ++i) release(a, &v[i]);
    k.top -= r.length;
    // An error already recorded during the action is kept, and s fills in only when there is none.
    if (s != 0 && st->error == 0) st->error = s;
    // Checked after every reduction, not only after actions: a number the
    // scanner could not convert is reported while it is the current token;
    // waiting for the action that uses it (a bound line's, after its line
    // end) would name the next line's first token.
    if (st->error != 0) {
      release(a, &out);
      zlvlpimpl_error(scanner, st);
      break;
    }
    if (r.action == LPRULE_FILE) {
      result = 0;  // nothing after the end keyword is read
      break;
    }
    // The goto is looked up from the state uncovered by the pop, so top must be lowered first.
    const int next = kLpGramGoto[k.states[k.top]][r.lhs];
    if (next < 0 || !room(a, &k)) {
      release(a, &out);
      if (next < 0) zlvlpimpl_error(scanner, st);  // tables without this goto: a syntax error
      result = next < 0 ? 1 : 2;
      break;
    }
    ++k.top;
    k.states[k.top] = static_cast<int16_t>(next);
    k.values[k.top] = out;
  }
  // Shared by all exits from the loop: values still stacked and a token read but never shifted are
  // freed here.
  for (int32_t i = 0; i <= k.top; ++i) release(a, &k.values[i]);
  release(a, &look);
  zlvlpmem_free(a, k.states);
  zlvlpmem_free(a, k.values);
  return result;
}
