// Fills sifting's table of the solution-quality measures.
#pragma once

void zlvsift_quality_register_links();
