// Fills the search stop's table of the multi-objective test.
#pragma once

void mipbb_stop_register_links();
