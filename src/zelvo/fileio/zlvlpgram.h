// Parser of the grammar LP reader: a table-driven LALR(1) parser (tables in
// zlvlpgram_tables.h, made by zlvlpgram_gen.py from the grammar) that pulls
// tokens from the scanner and runs the actions of zlvlpimpl at its
// reductions. No error recovery: the first error ends the parse.
#pragma once

struct LpScanner;
struct LpParseState;

// 0 accepted, 1 abandoned (syntax error or an action's error, reported
// through zlvlpimpl_error), 2 the parser's stack cannot grow.
int ZLVPLPparse(LpScanner *scanner, LpParseState *state);
