// Fills the table through which loading, freeing and copying a problem
// call the column-type, MIP-data, superbasic-list, artificial-column and
// basis-transfer steps (model/load_link.h). Called once at library start-up.
#pragma once

void load_register_links();
