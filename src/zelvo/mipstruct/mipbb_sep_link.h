// Fills the table through which the search calls the cut framework and
// the cut separators (mip/mipbb_sep_link.h). Called once at library
// start-up.
#pragma once

void mipbb_sep_register_links();
