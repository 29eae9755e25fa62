// The SAV sections of the row tables: the lazy constraints and user cuts of
// a problem, each as one element.
#pragma once
#include <cstdint>

#include "zelvo.h"

// The SAV elements of the two tables.
constexpr int kMiplazyLazyElement = 14;
constexpr int kMiplazyUserCutElement = 13;

struct RowTable;
struct SavReader;
struct SavWriter;

// Writes the table as element tag (row block, then its name set).
int rowtable_write_sav(SavWriter *w, const RowTable *t, int tag);
// Reads element tag into *out (a new table; null when it holds no row),
// checking every column index against ncols. 1561, 1564, 1001.
int rowtable_read_sav(SavReader *r, ZLVENV *env, int tag, int32_t ncols, char letter, RowTable **out);
int miplazy_write_sav(SavWriter *w, const ZLVLP *lp);
int miplazy_read_sav(SavReader *r, ZLVENV *env, ZLVLP *lp);
// Reads the element of table which (0 lazy constraints, 1 user cuts) and
// appends its rows to the problem's table.
int miplazy_read_sav_kind(SavReader *r, ZLVENV *env, ZLVLP *lp, int which);
