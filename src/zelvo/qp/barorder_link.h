// Fills the barrier ordering's table of cone column patterns.
#pragma once

void barorder_register_links();
