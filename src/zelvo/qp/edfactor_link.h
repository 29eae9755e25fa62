// Fills the barrier factor's table of quadratic and cone column values.
#pragma once

void edfactor_register_links();
