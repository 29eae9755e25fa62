// Fills the LP solve's table of the decomposition entry and the restart-file read.
#pragma once

void lpsolve_register_links();
