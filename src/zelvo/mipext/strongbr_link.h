// Fills strong branching's table of the MIP copy re-solve and the QP strong branching.
#pragma once

void strongbr_register_links();
