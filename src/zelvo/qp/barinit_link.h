// Fills the barrier model's table of cone lists and cone-barrier work.
#pragma once

void barinit_register_links();
