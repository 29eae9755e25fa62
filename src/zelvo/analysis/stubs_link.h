// Fills the optimiser drivers' table of the engines' methods and the analysis tools.
#pragma once

void stubs_register_links();
