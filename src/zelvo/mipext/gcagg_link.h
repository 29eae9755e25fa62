// Fills the table through which variable aggregation calls the general
// constraints, the reformulation records and the quadratic data
// (model/gcagg_link.h). Called once at library start-up.
#pragma once

void gcagg_register_links();
