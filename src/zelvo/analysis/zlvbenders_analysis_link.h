// Fills the decomposition's table of the multi-objective test.
#pragma once

void zlvbenders_analysis_register_links();
