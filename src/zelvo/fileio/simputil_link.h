// Fills the factor utilities' table of the restart-file writers.
#pragma once

void simputil_register_links();
