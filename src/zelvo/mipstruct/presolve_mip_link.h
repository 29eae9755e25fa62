// Registration of the table the presolve's presolve module calls the
// MIP data and the MIP presolve through.
#pragma once

#include "zelvo.h"

struct PresolveWorkingRows;

// Fills the table; called once at library start-up.
void presolve_mip_register_links();

// Fills rows from lp's search state; false when the problem has no such
// data or its row copy does not cover the problem's rows.
bool presolve_working_rows(const ZLVLP *lp, PresolveWorkingRows *rows);
