// Fills sifting's table of the barrier driver's solution arrays.
#pragma once

void zlvsift_register_links();
