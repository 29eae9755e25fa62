// Fills the search's table of the primal heuristics (mip/mipbb_heur_link.h).
#pragma once

void mipbb_heur_register_links();
